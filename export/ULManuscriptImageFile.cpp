/*
 * Decides whether an image address written in a page may enter the book, and loads the picture if
 * so. The checks go from cheap to costly: the form of the address, its place inside the notebook,
 * the file's existence and size, and then its bytes. What the picture is comes from its content
 * and not from its file name. A refusal returns nothing and fills in the reason, so the caller
 * must pass a valid string for it.
 */
#include "ULManuscriptImageFile.h"

#include "ULFileSystem.h"
#include "ULLocalization.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A picture larger than this stays out of the book: no e-reader shows it, and every format
// holds the book in memory while it is written.
constexpr qint64 MaximumImageBytes = 32 * 1024 * 1024;

} // namespace

std::optional<ULManuscriptImage> ULManuscriptImageAt(const QString &address,
                                                     const QString &notebook, const QString &page,
                                                     QString *reason)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (address.isEmpty() || scheme.match(address).hasMatch() || address.startsWith(u"//")) {
        *reason = ULLocalizedString("elle n'est pas dans le carnet");
        return std::nullopt;
    }
    // The fragment and query are cut before the percent signs are decoded. In the other order a
    // file written as "a%23b.png" would become "a#b.png" and then lose everything after the "a".
    QString name = address.section(u'#', 0, 0).section(u'?', 0, 0);
    name = QUrl::fromPercentEncoding(name.toUtf8());
    const QString folder = page.isEmpty() ? notebook : ULFileSystem::directoryOf(page);
    const QString path = QDir::isAbsolutePath(name) ? name : folder + u'/' + name;
    // An absolute path is accepted too, but it has to pass the same test as a relative one: it
    // must resolve inside the notebook.
    if (notebook.isEmpty() || !ULFileSystem::resolvesInside(path, notebook)) {
        *reason = ULLocalizedString("elle n'est pas dans le carnet");
        return std::nullopt;
    }
    const QString real = ULFileSystem::resolvedPath(path);
    const QFileInfo info(real);
    if (!info.isFile()) {
        *reason = ULLocalizedString("le fichier est introuvable");
        return std::nullopt;
    }
    // Checked before reading, so that an oversized file is not loaded first; a file of exactly the
    // maximum passes.
    if (info.size() > MaximumImageBytes) {
        *reason = ULLocalizedString("le fichier est trop grand");
        return std::nullopt;
    }
    ULManuscriptImage image;
    if (!ULFileSystem::readFile(real, &image.bytes)) {
        *reason = ULLocalizedString("le fichier ne peut pas être lu");
        return std::nullopt;
    }
    QBuffer buffer(&image.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader recognises the format from the bytes, so a PNG named "photo.jpg" gets the PNG
    // media type and extension. A picture whose size cannot be read, or is empty, is refused below
    // like an unknown format.
    const QByteArray format = reader.format().toLower();
    const QSize size = reader.size();
    struct Known
    {
        const char *format;
        const char *mediaType;
        const char *extension;
    };
    static constexpr Known known[] = {{"png", "image/png", "png"},
                                      {"jpeg", "image/jpeg", "jpg"},
                                      {"jpg", "image/jpeg", "jpg"},
                                      {"gif", "image/gif", "gif"}};
    for (const Known &k : known) {
        if (format == k.format && size.isValid() && !size.isEmpty()) {
            image.path = real;
            image.mediaType = QLatin1String(k.mediaType);
            image.extension = QLatin1String(k.extension);
            image.width = size.width();
            image.height = size.height();
            return image;
        }
    }
    *reason = ULLocalizedString("ce n'est pas une image PNG, JPEG ou GIF");
    return std::nullopt;
}
