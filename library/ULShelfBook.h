#pragma once

#include <QImage>
#include <QString>

// One notebook as the shelf shows it. Books are rebuilt whole at every reload of the library and
// never edited in place, so a plain value is enough.
struct ULShelfBook
{
    QString url;    // the notebook folder
    QString title;  // on the cover, the spine and the label
    QString author; // on cloth covers; empty when the notebook names none
    QImage cover;   // the reduced cover picture; null: the cover is painted in the book's colour
    bool available = false; // whether the folder read as a notebook at the last reload
};

// A hash of the book's folder path (its title when it has no folder), so that a book keeps its
// colour and spine size from one launch to the next as long as the folder stays where it is.
quint64 ULBookHash(const ULShelfBook &book);
