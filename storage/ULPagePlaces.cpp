#include "ULPagePlaces.h"

#include "ULError.h"
#include "ULFileSystem.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int FormatVersion = 1;
// Longer than any page's path a file system takes.
constexpr qsizetype LongestPath = 4096;

// A number of the file as a position in a text: never negative, never past what an int holds
// (the page's length then bounds it when the place is used).
int positionOf(const QJsonValue &value)
{
    const double number = value.toDouble(0);
    if (!std::isfinite(number) || number <= 0)
        return 0;
    if (number >= double(INT_MAX))
        return INT_MAX;
    return int(number);
}

} // namespace

ULPagePlaces::ULPagePlaces(const QString &notebookFolder) : m_folder(notebookFolder) {}

QString ULPagePlaces::filePath() const
{
    return m_folder + QStringLiteral("/.umberleaf/") + QLatin1String(FileName);
}

void ULPagePlaces::load()
{
    m_pages.clear();
    m_open.clear();
    m_visits = 0;
    m_changed = false;
    const ULFileSystem::Stamp stamp = ULFileSystem::stampOf(filePath());
    if (!stamp.exists || stamp.size > LargestFile)
        return;
    // Only a regular file is opened: a pipe named like the file cannot hold the window.
    QByteArray bytes;
    if (!ULFileSystem::readFile(filePath(), &bytes) || bytes.size() > LargestFile)
        return;
    takeBytes(bytes);
}

void ULPagePlaces::takeBytes(const QByteArray &bytes)
{
    m_pages.clear();
    m_open.clear();
    m_visits = 0;
    m_changed = false;
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    const QJsonObject pages = root.value(QLatin1String("pages")).toObject();
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        const QJsonObject fields = it.value().toObject();
        if (!isPagePath(it.key()) || fields.isEmpty())
            continue;
        Entry entry;
        entry.place.anchor = positionOf(fields.value(QLatin1String("anchor")));
        entry.place.position = positionOf(fields.value(QLatin1String("position")));
        entry.place.firstVisible = positionOf(fields.value(QLatin1String("top")));
        entry.seen = positionOf(fields.value(QLatin1String("seen")));
        m_visits = std::max(m_visits, entry.seen);
        m_pages.insert(it.key(), entry);
    }
    const QString open = root.value(QLatin1String("open")).toString();
    if (isPagePath(open))
        m_open = open;
    trim();
    m_changed = false;
}

QByteArray ULPagePlaces::bytes() const
{
    QJsonObject pages;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        QJsonObject fields;
        fields.insert(QLatin1String("anchor"), it->place.anchor);
        fields.insert(QLatin1String("position"), it->place.position);
        fields.insert(QLatin1String("top"), it->place.firstVisible);
        fields.insert(QLatin1String("seen"), double(it->seen));
        pages.insert(it.key(), fields);
    }
    QJsonObject root;
    root.insert(QLatin1String("version"), FormatVersion);
    if (!m_open.isEmpty())
        root.insert(QLatin1String("open"), m_open);
    root.insert(QLatin1String("pages"), pages);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<ULPagePlaces::Place> ULPagePlaces::place(const QString &pagePath) const
{
    const auto found = m_pages.constFind(relativePath(pagePath));
    if (found == m_pages.cend())
        return std::nullopt;
    return found->place;
}

void ULPagePlaces::setPlace(const QString &pagePath, const Place &place)
{
    const QString relative = relativePath(pagePath);
    if (relative.isEmpty())
        return;
    const Place bounded{std::max(0, place.anchor), std::max(0, place.position),
                        std::max(0, place.firstVisible)};
    const auto found = m_pages.constFind(relative);
    // Nothing moved: nothing to write.
    if (found != m_pages.cend() && found->place == bounded)
        return;
    Entry &entry = m_pages[relative];
    entry.place = bounded;
    entry.seen = ++m_visits;
    m_changed = true;
    trim();
}

QString ULPagePlaces::openPage() const
{
    return m_open.isEmpty() ? QString() : m_folder + u'/' + m_open;
}

void ULPagePlaces::setOpenPage(const QString &pagePath)
{
    const QString relative = pagePath.isEmpty() ? QString() : relativePath(pagePath);
    if (relative == m_open)
        return;
    m_open = relative;
    m_changed = true;
}

void ULPagePlaces::pageRenamed(const QString &from, const QString &to)
{
    const QString before = relativePath(from);
    const QString after = relativePath(to);
    if (before.isEmpty() || before == after)
        return;
    // Gone out of the notebook: its place goes with it.
    if (after.isEmpty()) {
        m_changed = m_pages.remove(before) > 0 || m_changed;
        if (m_open == before) {
            m_open.clear();
            m_changed = true;
        }
        return;
    }
    const auto found = m_pages.constFind(before);
    if (found != m_pages.cend()) {
        const Entry entry = *found;
        m_pages.erase(found);
        m_pages.insert(after, entry);
        m_changed = true;
    } else if (m_pages.remove(after) > 0) {
        m_changed = true;
    }
    if (m_open == before) {
        m_open = after;
        m_changed = true;
    }
}

bool ULPagePlaces::save(ULError *error)
{
    if (!m_changed)
        return true;
    const QString folder = m_folder + QStringLiteral("/.umberleaf");
    if (!ULFileSystem::makePath(folder, error) ||
        !ULFileSystem::staysWithin(folder, m_folder, error))
        return false;
    // The file is the notebook's own: a link found in its place gives way, and what it named,
    // inside the notebook or out of it, is never written.
    if (!ULFileSystem::writeFileAtomically(filePath(), bytes(), error,
                                           ULFileSystem::LinkAtPath::Replace))
        return false;
    m_changed = false;
    return true;
}

QString ULPagePlaces::relativePath(const QString &pagePath) const
{
    const QString prefix = m_folder + u'/';
    if (!pagePath.startsWith(prefix))
        return QString();
    const QString relative = pagePath.mid(prefix.size());
    return isPagePath(relative) ? relative : QString();
}

// A page of the notebook, named from its folder: nothing absolute, nothing that climbs out,
// nothing hidden (the notebook's own files are no pages).
bool ULPagePlaces::isPagePath(const QString &relative)
{
    if (relative.isEmpty() || relative.size() > LongestPath || relative.startsWith(u'/') ||
        relative.contains(QChar(0)) || QDir::cleanPath(relative) != relative)
        return false;
    const QStringList parts = relative.split(u'/');
    return std::none_of(parts.cbegin(), parts.cend(),
                        [](const QString &part) { return part.startsWith(u'.'); });
}

void ULPagePlaces::trim()
{
    if (m_pages.size() <= MostPages)
        return;
    QList<qint64> seen;
    seen.reserve(m_pages.size());
    for (const Entry &entry : std::as_const(m_pages))
        seen.append(entry.seen);
    const auto cut = seen.begin() + (seen.size() - MostPages);
    std::nth_element(seen.begin(), cut, seen.end());
    const qint64 oldestKept = *cut;
    for (auto it = m_pages.begin(); it != m_pages.end() && m_pages.size() > MostPages;) {
        if (it->seen < oldestKept)
            it = m_pages.erase(it);
        else
            ++it;
    }
    // Visits of the same order (a file written by hand): any of them goes.
    for (auto it = m_pages.begin(); it != m_pages.end() && m_pages.size() > MostPages;) {
        if (it->seen == oldestKept)
            it = m_pages.erase(it);
        else
            ++it;
    }
    m_changed = true;
}
