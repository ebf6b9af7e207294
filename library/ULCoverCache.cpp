#include "ULCoverCache.h"

#include "ULFileSystem.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <unistd.h>

namespace ULCoverCache {

namespace {

// Opened only when it is a regular file, and without waiting: a cover that is a FIFO would hold
// a pool thread in open() for good, and quitting waits for the pool.
std::unique_ptr<QFile> openedPicture(const QString &path)
{
    const int fd = ULFileSystem::openRegularFile(path);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

} // namespace

QString keyOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path + QStringLiteral("|absent");
    // Seconds since the start of 2001: any fixed origin would do, and another one would only
    // make every cover already in the cache be decoded again once.
    constexpr double ReferenceDateOffset = 978307200.0;
    const double seconds = info.lastModified().toMSecsSinceEpoch() / 1000.0 - ReferenceDateOffset;
    return path + u'|' + QString::number(seconds, 'f', 6) + u'|' + QString::number(info.size());
}

QString cacheFileOf(const QString &key)
{
    const QByteArray name = QCryptographicHash::hash((key + u'|' + QString::number(Side)).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Umberleaf/covers/") + QString::fromLatin1(name) +
           QStringLiteral(".png");
}

QImage decode(const QString &path)
{
    const std::unique_ptr<QFile> file = openedPicture(path);
    if (!file)
        return QImage();
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    // Large photographs are decoded straight at the reduced size when the format allows it.
    const QSize stored = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    std::optional<QSize> target;
    if (upright.width() >= 1 && upright.height() >= 1) {
        const double scale =
            std::min(1.0, double(Side) / std::max(upright.width(), upright.height()));
        target = QSize(int(std::lround(upright.width() * scale)),
                       int(std::lround(upright.height() * scale)));
        if (scale < 1 && reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(turned ? target->transposed() : *target);
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return QImage();
    if (!target) {
        const double scale = std::min(1.0, double(Side) / std::max(image.width(), image.height()));
        target = QSize(int(std::lround(image.width() * scale)),
                       int(std::lround(image.height() * scale)));
    }
    if (image.size() != *target)
        image = image.scaled(*target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage load(const QString &path, const QString &key)
{
    const QString cached = cacheFileOf(key);
    QImage image;
    if (const std::unique_ptr<QFile> file = openedPicture(cached))
        image = QImageReader(file.get()).read();
    if (!image.isNull())
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image = decode(path);
    if (image.isNull())
        return image;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    if (writer.write(image) && QDir().mkpath(QFileInfo(cached).absolutePath()))
        // A cache that cannot be written only costs a decode at the next launch.
        (void)ULFileSystem::writeFileAtomically(cached, bytes, nullptr,
                                                ULFileSystem::LinkAtPath::Replace);
    return image;
}

} // namespace ULCoverCache
