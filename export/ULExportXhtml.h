#pragma once

#include "ULManuscript.h"

#include <QList>

class QXmlStreamWriter;

namespace ULExportXhtml {

// The scene-break ornament of the e-book and the web page.
QString sceneBreakOrnament();

// A chapter's blocks as XHTML elements, lists and quotes nested as the page had them.
void writeBlocks(QXmlStreamWriter &xml, const QList<ULManuscriptBlock> &blocks);
// One block's runs: emphasis as elements, line breaks as <br/>.
void writeSpans(QXmlStreamWriter &xml, const QList<ULManuscriptSpan> &spans);

} // namespace ULExportXhtml
