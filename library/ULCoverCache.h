#pragma once

#include <QImage>
#include <QString>

// Cover pictures reduced to the size the shelf draws them at. A photograph of several megapixels
// is decoded straight at that size, and the reduced picture is kept in the user's cache folder
// (XDG_CACHE_HOME), under the cover's path, size and modification time, so that the next launch
// reads a small picture instead of decoding the photograph again. Every function may run on any
// thread.
namespace ULCoverCache {

// No larger than this on the longer side.
inline constexpr int Side = 360;

// What names one version of a cover file: its path, byte size and modification time.
QString keyOf(const QString &path);
// The reduced picture of the file: from the cache when it holds this version, decoded (and
// stored in the cache) otherwise; null when the file cannot be decoded.
QImage load(const QString &path, const QString &key);
// The picture decoded at the reduced size, without the cache.
QImage decode(const QString &path);
// Where the cache keeps a version's picture.
QString cacheFileOf(const QString &key);

} // namespace ULCoverCache
