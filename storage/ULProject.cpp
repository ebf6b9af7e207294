/*
 * Reads, creates and saves a notebook: a folder holding one metadata file, whose front matter
 * gives the title, author and settings, beside a folder for each section. readNotebook only parses
 * that file, and openNotebook builds on it to repair the folder before its pages are listed.
 * createNotebook makes the folders first and the metadata file after them, or hands over to
 * openNotebook when the folder is a notebook already. saveMetadata merges the fields in memory
 * with those on disk, so the two sides must agree on the keys below.
 */
#include "ULProject.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPageMoves.h"
#include "ULSections.h"
#include "ULTextEncoding.h"

#include <QDate>

#include <pwd.h>
#include <unistd.h>

namespace {

// These words are stored in users' files. Were one changed, readNotebook would no longer find the
// old field, and saveMetadata would carry it along as an unknown one.
const QString KeyTitle = QStringLiteral("titre");
const QString KeyAuthor = QStringLiteral("auteur");
const QString KeyCreated = QStringLiteral("creation");
const QString KeyFormat = QStringLiteral("format");
const QString KeyLanguage = QStringLiteral("langue");
const QString KeyLineBreaks = QStringLiteral("retours");
// Written at each save, whatever value the file held before.
const QString FormatVersion = QStringLiteral("umberleaf-1");

// The first field of the account's GECOS entry, as desktops show it.
QString fullUserName()
{
    // The entry belongs to the C library and a later call may overwrite it, so the name is copied
    // into a QString at once. An account without an entry gives an empty author.
    const struct passwd *pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_gecos)
        return QString();
    const QString gecos = QString::fromLocal8Bit(pw->pw_gecos);
    // "Jean,Bureau 2,," gives "Jean".
    return gecos.section(u',', 0, 0).trimmed();
}

std::optional<QString> readUTF8File(const QString &path, ULError *error)
{
    QByteArray bytes;
    if (!ULFileSystem::readFile(path, &bytes, error))
        return std::nullopt;
    std::optional<QString> text = ULTextEncoding::decodeUTF8(bytes);
    // The read itself succeeded here, so no system error is set; EILSEQ stands for bytes that are
    // not UTF-8.
    if (!text)
        ULSetError(error, ULError::system(EILSEQ));
    return text;
}

} // namespace

// The title starts as the folder's name and stays so until a stored or given one replaces it. It
// is computed from m_folderPath, which must therefore stay declared before m_title in the class.
ULProject::ULProject(const QString &folderPath)
    : m_folderPath(ULFileSystem::standardizedPath(folderPath)),
      m_title(ULFileSystem::lastComponent(m_folderPath))
{
}

QString ULProject::folderNameForSection(ULSection section)
{
    const ULSectionInfo *info = ULSections::find(section);
    // Not localized, unlike the display name: the folder must be found again under another
    // interface language. The fallback keeps an unknown section in a subfolder instead of the
    // notebook's root.
    return QString::fromUtf8(info ? info->folder : "Notes");
}

QString ULProject::displayNameForSection(ULSection section)
{
    const ULSectionInfo *info = ULSections::find(section);
    return info ? ULLocalizedString(info->displayName) : QStringLiteral("");
}

QString ULProject::addActionTitleForSection(ULSection section)
{
    const ULSectionInfo *info = ULSections::find(section);
    return ULLocalizedString(info ? info->addAction : "Nouvel élément");
}

QString ULProject::defaultTitleForSection(ULSection section)
{
    const ULSectionInfo *info = ULSections::find(section);
    return ULLocalizedString(info ? info->defaultTitle : "Sans titre");
}

QString ULProject::templateForSection(ULSection section, const QString &title)
{
    const ULSectionInfo *info = ULSections::find(section);
    if (!info)
        return QStringLiteral("");
    const QString pattern = info->pageBodyTranslated ? ULLocalizedString(info->pageBody)
                                                     : QString::fromUtf8(info->pageBody);
    // The title takes the place of the pattern's marker: "# %@" with "Nuit" gives "# Nuit".
    const QString body = ULFormat(pattern, {title});
    // A section without a page type gets the bare body; the others get front matter with their
    // type and an empty tags field to fill in.
    if (!info->pageType)
        return body;
    const QStringList keys{QStringLiteral("type"), QStringLiteral("tags")};
    const ULFrontMatter::Fields values{{QStringLiteral("type"), QString::fromUtf8(info->pageType)},
                                       {QStringLiteral("tags"), QString()}};
    return ULFrontMatter::stringWithKeys(keys, values, body);
}

QString ULProject::metadataPathForFolder(const QString &folder)
{
    return ULFileSystem::standardizedPath(folder) + u'/' + QLatin1String(ULProjectFileName);
}

bool ULProject::isNotebookFolder(const QString &folder)
{
    const QString path = metadataPathForFolder(folder);
    // A directory that bears the metadata file's name does not make a notebook.
    return ULFileSystem::exists(path) && !ULFileSystem::isDirectory(path);
}

std::optional<ULFrontMatter::Fields> ULProject::metadataOfNotebook(const QString &folder)
{
    if (!isNotebookFolder(folder))
        return std::nullopt;
    // Only a folder that is no notebook gives nullopt; a metadata file that cannot be read or
    // decoded counts as empty text.
    const QString text = readUTF8File(metadataPathForFolder(folder), nullptr).value_or(QString());
    return ULFrontMatter::fieldsFromString(text);
}

std::unique_ptr<ULProject> ULProject::readNotebook(const QString &folder, ULError *error)
{
    if (!isNotebookFolder(folder)) {
        ULSetError(
            error,
            ULError::program(
                ULErrorCode::NotANotebook,
                ULFormat(ULLocalizedString(
                             QStringLiteral("Le dossier « %@ » n'est pas un carnet Umberleaf.")),
                         {ULFileSystem::lastComponent(ULFileSystem::standardizedPath(folder))})));
        return nullptr;
    }
    const std::optional<QString> text = readUTF8File(metadataPathForFolder(folder), error);
    if (!text)
        return nullptr;
    auto project = std::make_unique<ULProject>(folder);
    QString body;
    const ULFrontMatter::Fields fields = ULFrontMatter::fieldsFromString(*text, &body);
    // Trimmed so that a field of blanks counts as absent: language() then gives its default and
    // saveMetadata leaves the key out.
    project->m_language = fields.value(KeyLanguage).trimmed();
    project->m_lineBreaks = fields.value(KeyLineBreaks).trimmed();
    const QString title = fields.value(KeyTitle);
    // An empty title keeps the folder's name set by the constructor.
    if (!title.isEmpty())
        project->m_title = title;
    project->m_author = fields.value(KeyAuthor);
    project->m_created = fields.value(KeyCreated);
    // The text after the front matter is kept for saveMetadata, which would otherwise erase it.
    project->m_notes = body;
    return project;
}

std::unique_ptr<ULProject> ULProject::openNotebook(const QString &folder, ULError *error)
{
    std::unique_ptr<ULProject> project = readNotebook(folder, error);
    if (!project)
        return nullptr;
    // Comes before the recovery, which may have to rename a page into a section folder that has
    // since been deleted.
    if (!project->ensureFolders(error))
        return nullptr;
    // A move of pages that a crash cut short is rolled back or finished before anything lists
    // the pages. When it cannot be, the notebook still opens: its plan stays for the next time.
    ULError moveFailure;
    if (!ULPageMoves::recover(project->m_folderPath, &moveFailure))
        qWarning("%s", qPrintable(moveFailure.description));
    // What a save cut short by a crash or a pulled-out stick left behind, hidden, a day ago or
    // more: the page itself is whole either way.
    constexpr qint64 OneDay = 24 * 60 * 60;
    // The root is swept too, since saveMetadata writes there. The age limit spares the temporary
    // of a save still running elsewhere.
    ULFileSystem::removeStaleTemporaries(project->m_folderPath, OneDay);
    for (const ULSection section : ULAllSections)
        ULFileSystem::removeStaleTemporaries(project->pathForSection(section), OneDay);
    return project;
}

std::unique_ptr<ULProject> ULProject::createNotebook(const QString &folder, const QString &title,
                                                     ULError *error)
{
    const QString path = ULFileSystem::standardizedPath(folder);
    if (ULFileSystem::exists(path) && !ULFileSystem::isDirectory(path)) {
        ULSetError(error, ULError::program(ULErrorCode::FileWhereFolderExpected,
                                           ULFormat(ULLocalizedString(QStringLiteral(
                                                        "« %@ » est un fichier, pas un dossier.")),
                                                    {ULFileSystem::lastComponent(path)})));
        return nullptr;
    }
    // An existing notebook is opened with its own title and author; the title passed in is
    // ignored.
    if (isNotebookFolder(path))
        return openNotebook(path, error);
    if (!ULFileSystem::makePath(path, error))
        return nullptr;

    auto project = std::make_unique<ULProject>(path);
    if (!title.isEmpty())
        project->m_title = title;
    project->m_author = fullUserName();
    project->m_created = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The metadata file is what makes the folder a notebook, so it comes last: if a section folder
    // fails, a new attempt runs the whole creation again.
    if (!project->ensureFolders(error) || !project->saveMetadata(error))
        return nullptr;
    // A first chapter to write in; without one the notebook is still whole.
    if (project->itemsInSection(ULSection::Book).isEmpty())
        (void)project->createItemInSection(ULSection::Book);
    return project;
}

bool ULProject::ensureFolders(ULError *error) const
{
    for (const ULSection section : ULAllSections) {
        if (!ULFileSystem::makePath(pathForSection(section), error))
            return false;
    }
    return true;
}

bool ULProject::saveMetadata(ULError *error) const
{
    QStringList keys{KeyTitle, KeyAuthor, KeyCreated, KeyFormat};
    ULFrontMatter::Fields values;
    values.insert(KeyTitle, m_title);
    values.insert(KeyAuthor, m_author);
    values.insert(KeyCreated, m_created);
    values.insert(KeyFormat, FormatVersion);
    // An unset language is left out, so that the default of language() is not fixed in the file.
    if (!m_language.isEmpty()) {
        keys.append(KeyLanguage);
        values.insert(KeyLanguage, m_language);
    }
    if (!m_lineBreaks.isEmpty()) {
        keys.append(KeyLineBreaks);
        values.insert(KeyLineBreaks, m_lineBreaks);
    }
    // Fields that the notebook holds beyond these (the contact block of a manuscript, say, or
    // one a writer added by hand) stay, in their order, as the file has them now.
    QStringList storedKeys;
    // Read again at each save, so fields added to the file since the notebook was opened survive.
    // At creation there is no file yet, and nothing is added.
    const ULFrontMatter::Fields stored = ULFrontMatter::fieldsFromString(
        readUTF8File(metadataPathForFolder(m_folderPath), nullptr).value_or(QString()), nullptr,
        &storedKeys);
    for (const QString &key : storedKeys) {
        // Both optional keys are named because they are missing from keys when unset: with
        // m_language empty, a stored "langue" would otherwise come back. The last test also drops
        // a key the file repeats.
        if (key == KeyLanguage || key == KeyLineBreaks || keys.contains(key))
            continue;
        keys.append(key);
        values.insert(key, stored.value(key));
    }
    const QString text = ULFrontMatter::stringWithKeys(keys, values, m_notes);
    // Never through a link that leads out of the notebook (a received notebook whose projet.md
    // names someone's own file), nor over a file its owner protected.
    return ULFileSystem::writeFileAtomicallyWithin(metadataPathForFolder(m_folderPath),
                                                   text.toUtf8(), m_folderPath, error);
}

QString ULProject::language() const
{
    // m_language itself stays empty, which is how saveMetadata tells a default from a choice.
    return m_language.isEmpty() ? QStringLiteral("fr") : m_language;
}

QString ULProject::pathForSection(ULSection section) const
{
    return m_folderPath + u'/' + folderNameForSection(section);
}
