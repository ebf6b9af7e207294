#pragma once

#include "ULManuscript.h"

#include <QList>

#include <functional>

class QXmlStreamWriter;

namespace ULExportXhtml {

// The scene-break ornament of the e-book and the web page.
QString sceneBreakOrnament();

// Where the page finds the manuscript's image of that index: a file of the e-book, or the
// picture itself in a data address.
using ImageSource = std::function<QString(int image)>;

// A chapter's blocks as XHTML elements, lists and quotes nested as the page had them.
void writeBlocks(QXmlStreamWriter &xml, const QList<ULManuscriptBlock> &blocks,
                 const ImageSource &imageSource = {});
// One block's runs: emphasis as elements, line breaks as <br/>.
void writeSpans(QXmlStreamWriter &xml, const QList<ULManuscriptSpan> &spans);

} // namespace ULExportXhtml
