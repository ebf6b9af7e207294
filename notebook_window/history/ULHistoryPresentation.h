#pragma once

#include "ULHistory.h"
#include "ULSection.h"
#include "ULWordDiff.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the history windows show of a version: its event, its date, its text, and a comparison
// drawn as a proofreader marks a manuscript.
namespace ULHistoryPresentation {

// The event of a snapshot ("autosave", "rename"…) in the interface language.
QString eventName(const QString &what);
QString dateText(const QDateTime &time);
// The text under the front matter of a page's bytes.
QString bodyOfBytes(const QByteArray &bytes);
// The segments as HTML: removed text struck through in red, added text underlined in green.
QString comparisonHTML(const QList<ULWordDiff::Segment> &segments);
// The page's title and section from its path in the notebook.
QString titleOfPath(const QString &path);
ULSection sectionOfPath(const QString &path);

} // namespace ULHistoryPresentation
