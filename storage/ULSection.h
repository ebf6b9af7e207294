#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

// One of the five sections of a notebook, in display and creation order.
enum class ULSection : int {
    Book,
    Characters,
    Places,
    Sheets,
    Notes,
};
inline constexpr int ULSectionCount = 5;
inline constexpr std::array<ULSection, ULSectionCount> ULAllSections = {
    ULSection::Book, ULSection::Characters, ULSection::Places, ULSection::Sheets,
    ULSection::Notes};

// The section's place in that order (0 for the Book), for tables indexed by section and for the
// models' roles.
constexpr int ULSectionIndex(ULSection section)
{
    return int(section);
}
// The section at that place, none past the ends.
constexpr std::optional<ULSection> ULSectionAt(qint64 index)
{
    if (index < 0 || index >= ULSectionCount)
        return std::nullopt;
    return ULSection(int(index));
}
