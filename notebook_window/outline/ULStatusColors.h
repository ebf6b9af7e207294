#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// The colour of a page's status, by its place in the notebook's list: the same palette in the
// outline and in the sidebar's mark, lightened on dark paper. A status the list does not hold
// (typed by hand in a page) is grey; no status, no colour.
QColor ULStatusColor(const QStringList &statuses, const QString &status);
