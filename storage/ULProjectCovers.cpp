// The cover picture of a notebook: "couverture" plus an image extension, in the notebook folder.
#include "ULProject.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"

#include <QUuid>

namespace {

QString coverPath(const QString &folder, const QString &extension)
{
    return ULFileSystem::standardizedPath(folder) + QStringLiteral("/couverture.") + extension;
}

QString extensionOf(const QString &path)
{
    const QString name = ULFileSystem::lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

QStringList ULProject::coverImageExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("gif"), QStringLiteral("tif"),  QStringLiteral("tiff"),
            QStringLiteral("bmp")};
}

std::optional<QString> ULProject::coverImagePathOfNotebook(const QString &folder)
{
    for (const QString &extension : coverImageExtensions()) {
        const QString candidate = coverPath(folder, extension);
        if (ULFileSystem::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool ULProject::removeCoverImageOfNotebook(const QString &folder, ULError *error)
{
    while (const std::optional<QString> cover = coverImagePathOfNotebook(folder)) {
        if (!ULFileSystem::removeFile(*cover, error))
            return false;
    }
    return true;
}

bool ULProject::setCoverImageFromPath(const QString &image, const QString &folder, ULError *error)
{
    const QString extension = extensionOf(image).toLower();
    if (extension.isEmpty() || !coverImageExtensions().contains(extension)) {
        ULSetError(error, ULError::program(ULErrorCode::ImageTypeNotAccepted,
                                           ULLocalizedString(QStringLiteral(
                                               "Ce fichier n'est pas une image reconnue "
                                               "(JPEG, PNG, GIF, TIFF ou BMP)."))));
        return false;
    }
    const QString target = coverPath(folder, extension);
    if (ULFileSystem::standardizedPath(image) == target)
        return true;

    const QString temporary =
        ULFileSystem::standardizedPath(folder) + u'/' +
        ULFormat(QStringLiteral(".couverture-%@.%@"),
                 {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), extension});
    if (!ULFileSystem::copyFile(image, temporary, error))
        return false;
    // The new picture takes its place in one rename, and only then do the covers of other
    // types go: whatever fails, the notebook keeps a cover.
    if (!ULFileSystem::replaceItem(temporary, target, error)) {
        // A hidden copy left behind harms nothing; the error is the one of the rename.
        (void)ULFileSystem::removeFile(temporary);
        return false;
    }
    for (const QString &other : coverImageExtensions()) {
        const QString path = coverPath(folder, other);
        if (path != target && ULFileSystem::exists(path) && !ULFileSystem::removeFile(path, error))
            return false;
    }
    return true;
}
