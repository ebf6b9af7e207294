#pragma once

#include <QString>

// What the preview does with the pictures of a page before an engine shows it.
namespace ULPreviewImages {

// The converter's HTML with every image whose file is missing (a local address, resolved
// against `folder`, that names no file) replaced by its alt text in a frame, or its address
// when it has none, so that the writer sees where the picture should be. Remote images and
// files that exist are left to the engine.
QString framingMissingImages(const QString &html, const QString &folder);

} // namespace ULPreviewImages
