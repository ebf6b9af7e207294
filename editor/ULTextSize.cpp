/*
 * Keeps one text size within fixed limits: reads it from the preferences, stores it and hands it
 * to the live page text views, and steps it through an ascending table.
 */
#include "ULTextSize.h"

#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULTheme.h"

#include <QApplication>

namespace {

// The sizes that the larger and smaller text commands step through.
constexpr int Steps[] = {13, 14, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30, 32};

} // namespace

int ULTextSize::standard()
{
    return qBound(Minimum, ULTheme::editorFont().pixelSize(), Maximum);
}

int ULTextSize::preferred()
{
    // A missing value or one that is no number leaves valid false, and the standard size is used.
    bool valid = false;
    const int stored = ULPreferences::value(QLatin1String(Key)).toInt(&valid);
    return valid ? qBound(Minimum, stored, Maximum) : standard();
}

int ULTextSize::setPreferred(int size)
{
    size = qBound(Minimum, size, Maximum);
    if (size == standard())
        ULPreferences::remove(QLatin1String(Key));
    else
        ULPreferences::setValue(QLatin1String(Key), size);
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *view = qobject_cast<ULPageTextView *>(widget))
            view->setTextSize(size);
    }
    return size;
}

int ULTextSize::larger(int size)
{
    // The first greater step wins: 18 gives 20, and 32 finds none.
    for (const int step : Steps) {
        if (step > size)
            return step;
    }
    return Maximum;
}

int ULTextSize::smaller(int size)
{
    int smaller = Minimum;
    // The last lesser step wins: 20 gives 18, and 13 stays at Minimum.
    for (const int step : Steps) {
        if (step < size)
            smaller = step;
    }
    return smaller;
}
