#pragma once

#include <QtGlobal>

// One of the five sections of a notebook, in display and creation order.
using ULSection = qint64;
enum : ULSection {
    ULSectionBook = 0,
    ULSectionCharacters = 1,
    ULSectionPlaces = 2,
    ULSectionSheets = 3,
    ULSectionNotes = 4,
};
inline constexpr int ULSectionCount = 5;
