#pragma once

#include "ULShelfBook.h"

#include <QString>

class ULShelfView;

// What the shelf does not decide itself; the library window answers it.
class ULShelfViewDelegate
{
public:
    virtual ~ULShelfViewDelegate() = default;

    // A double click, or Return or keypad Enter with a book selected.
    virtual void shelfViewOpenBook(ULShelfView *view, const ULShelfBook &book) = 0;
    // An image file was dropped on an available book; storing it is the delegate's job.
    virtual void shelfViewDidDropImageAtPath(ULShelfView *view, const QString &imagePath,
                                             const ULShelfBook &book) = 0;
    virtual void shelfViewSelectionDidChange(ULShelfView *view) = 0;
};
