#include "ULJournal.h"

#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cerrno>

namespace {

constexpr int FormatVersion = 1;
const QString ComputerKey = QStringLiteral("ULJournalComputer");

QString isoTime(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime timeFrom(const QJsonValue &value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

qint64 integerFrom(const QJsonValue &value, qint64 fallback)
{
    return value.isDouble() ? qint64(value.toDouble()) : fallback;
}

// Whether `a` changed after `b`; an entry that never says when it changed is the older.
bool isLater(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid())
        return false;
    return !b.isValid() || a > b;
}

} // namespace

QString ULJournal::journalPathOfNotebook(const QString &notebook)
{
    return notebook + QStringLiteral("/.umberleaf/journal.json");
}

QString ULJournal::computerId()
{
    QString id = ULPreferences::value(ComputerKey).toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::Id128).left(16);
        ULPreferences::setValue(ComputerKey, id);
        ULPreferences::sync();
    }
    return id;
}

std::optional<ULJournal::Data> ULJournal::parse(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    if (!root.value(QLatin1String("days")).isObject() && root.contains(QLatin1String("days")))
        return std::nullopt;
    Data data;
    const QJsonObject goals = root.value(QLatin1String("goals")).toObject();
    data.goals.bookWords = std::max<qint64>(0, integerFrom(goals.value(QLatin1String("book")), 0));
    data.goals.bookDate =
        QDate::fromString(goals.value(QLatin1String("date")).toString(), Qt::ISODate);
    data.goals.dailyWords =
        std::max<qint64>(0, integerFrom(goals.value(QLatin1String("daily")), 0));
    data.goalsChanged = timeFrom(goals.value(QLatin1String("changed")));

    const QJsonObject days = root.value(QLatin1String("days")).toObject();
    for (auto day = days.constBegin(); day != days.constEnd(); ++day) {
        const QDate date = QDate::fromString(day.key(), Qt::ISODate);
        if (!date.isValid() || !day.value().isObject())
            continue; // a line that makes no sense is left out, the others stay
        const QJsonObject computers = day.value().toObject();
        for (auto computer = computers.constBegin(); computer != computers.constEnd();
             ++computer) {
            const QJsonObject object = computer.value().toObject();
            if (computer.key().isEmpty() || object.isEmpty())
                continue;
            Entry entry;
            entry.words = integerFrom(object.value(QLatin1String("words")), 0);
            entry.bookWritten = integerFrom(object.value(QLatin1String("book")), 0);
            entry.bookWords = integerFrom(object.value(QLatin1String("bookWords")), -1);
            entry.at = timeFrom(object.value(QLatin1String("at")));
            data.days[date].insert(computer.key(), entry);
        }
    }
    return data;
}

QByteArray ULJournal::serialize(const Data &data)
{
    QJsonObject days;
    for (auto day = data.days.constBegin(); day != data.days.constEnd(); ++day) {
        QJsonObject computers;
        for (auto computer = day->constBegin(); computer != day->constEnd(); ++computer) {
            QJsonObject entry{{QStringLiteral("words"), double(computer->words)},
                              {QStringLiteral("book"), double(computer->bookWritten)},
                              {QStringLiteral("at"), isoTime(computer->at)}};
            if (computer->bookWords >= 0)
                entry.insert(QStringLiteral("bookWords"), double(computer->bookWords));
            computers.insert(computer.key(), entry);
        }
        days.insert(day.key().toString(Qt::ISODate), computers);
    }
    QJsonObject root{{QStringLiteral("format"), FormatVersion}, {QStringLiteral("days"), days}};
    if (data.goalsChanged.isValid()) {
        QJsonObject goals{{QStringLiteral("book"), double(data.goals.bookWords)},
                          {QStringLiteral("daily"), double(data.goals.dailyWords)},
                          {QStringLiteral("changed"), isoTime(data.goalsChanged)}};
        if (data.goals.bookDate.isValid())
            goals.insert(QStringLiteral("date"), data.goals.bookDate.toString(Qt::ISODate));
        root.insert(QStringLiteral("goals"), goals);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ULJournal::Data ULJournal::merged(const Data &mine, const Data &theirs, const QString &computer)
{
    Data result = theirs;
    for (auto day = mine.days.constBegin(); day != mine.days.constEnd(); ++day) {
        QMap<QString, Entry> &target = result.days[day.key()];
        for (auto entry = day->constBegin(); entry != day->constEnd(); ++entry) {
            const auto there = target.constFind(entry.key());
            // This computer is the only one that writes its own entries, and its memory holds
            // everything it wrote; a clock set back must not make an older copy win.
            if (there == target.constEnd() || entry.key() == computer ||
                isLater(entry->at, there->at))
                target.insert(entry.key(), *entry);
        }
    }
    if (isLater(mine.goalsChanged, theirs.goalsChanged)) {
        result.goals = mine.goals;
        result.goalsChanged = mine.goalsChanged;
    }
    return result;
}

bool ULJournal::readFile(std::optional<Data> *data, bool *damaged, ULError *error) const
{
    *damaged = false;
    data->reset();
    const ULFileSystem::EntryKind kind = ULFileSystem::kindOfEntry(m_path);
    if (kind == ULFileSystem::EntryKind::Missing) {
        // Nothing there, or no way there (".umberleaf" a file): the write will say which.
        *data = Data();
        return true;
    }
    QByteArray bytes;
    if (kind != ULFileSystem::EntryKind::File || !ULFileSystem::readFile(m_path, &bytes, error)) {
        *damaged = true;
        return false;
    }
    *data = parse(bytes);
    if (!*data) {
        *damaged = true;
        return false;
    }
    return true;
}

std::optional<ULJournal::Data> ULJournal::read(const QString &notebook, ULError *error)
{
    ULJournal journal(notebook, QString());
    std::optional<Data> data;
    bool damaged = false;
    ULError failure;
    if (journal.readFile(&data, &damaged, &failure))
        return data;
    if (failure.isNull())
        failure = ULError::program(
            ULErrorCode::JournalUnreadable,
            ULFormat(
                ULLocalizedString(QStringLiteral(
                    "« %@ » n'est pas un journal d'écriture lisible ; il est laissé tel quel.")),
                {ULFileSystem::readablePath(journal.m_path)}));
    ULSetError(error, failure);
    return std::nullopt;
}

ULJournal::ULJournal(const QString &notebook, const QString &computer, Clock clock)
    : m_notebook(notebook), m_path(journalPathOfNotebook(notebook)), m_computer(computer),
      m_clock(std::move(clock))
{
}

void ULJournal::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime ULJournal::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool ULJournal::keepAside(ULError *error)
{
    const QString folder = ULFileSystem::directoryOf(m_path);
    const QString stamp = now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString suffix = attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt);
        const QString aside =
            folder + QStringLiteral("/journal-%1%2.damaged.json").arg(stamp, suffix);
        ULError failure;
        if (!ULFileSystem::staysWithin(aside, m_notebook, error))
            return false;
        if (ULFileSystem::moveItem(m_path, aside, &failure)) {
            m_keptAside = aside;
            return true;
        }
        if (failure.domain != QLatin1String(ULPOSIXErrorDomain) || failure.code != EEXIST) {
            ULSetError(error, failure);
            return false;
        }
    }
    ULSetError(error, ULError::system(EEXIST, ULFileSystem::readablePath(m_path)));
    return false;
}

bool ULJournal::load(ULError *error)
{
    m_keptAside.clear();
    std::optional<Data> data;
    bool damaged = false;
    if (readFile(&data, &damaged, nullptr)) {
        m_data = merged(m_data, *data, m_computer);
        return true;
    }
    if (damaged && keepAside(error))
        return true;
    return false;
}

ULJournal::Entry &ULJournal::todaysEntry()
{
    const QDateTime time = now();
    Entry &entry = m_data.days[time.date()][m_computer];
    entry.at = time.toUTC();
    m_unsaved = true;
    return entry;
}

void ULJournal::addWords(qint64 words, qint64 bookWritten)
{
    Entry &entry = todaysEntry();
    entry.words += words;
    entry.bookWritten += bookWritten;
}

void ULJournal::setBookWords(qint64 total)
{
    todaysEntry().bookWords = total;
}

void ULJournal::setGoals(const ULWritingGoals &goals)
{
    m_data.goals = goals;
    m_data.goalsChanged = now().toUTC();
    m_unsaved = true;
}

bool ULJournal::save(ULError *error)
{
    m_keptAside.clear();
    // A write-protected notebook (a locked stick) stays as it is, even for root, who could.
    if (!ULFileSystem::isWritable(m_notebook)) {
        ULSetError(error, ULError::system(EACCES, ULFileSystem::readablePath(m_notebook)));
        return false;
    }
    const QString folder = ULFileSystem::directoryOf(m_path);
    if (!ULFileSystem::staysWithin(folder, m_notebook, error) ||
        !ULFileSystem::makePath(folder, error))
        return false;
    std::optional<Data> disk;
    bool damaged = false;
    ULError readError;
    if (!readFile(&disk, &damaged, &readError)) {
        // What memory holds is the last good state of the file: it carries on from there.
        if (!damaged || !keepAside(error))
            return false;
        disk = Data();
    }
    const Data result = merged(m_data, *disk, m_computer);
    if (!ULFileSystem::writeFileAtomicallyWithin(m_path, serialize(result), m_notebook, error))
        return false;
    m_data = result;
    m_unsaved = false;
    return true;
}

qint64 ULJournal::wordsWritten(const Data &data, const QDate &day)
{
    qint64 sum = 0;
    for (const Entry &entry : data.days.value(day))
        sum += entry.words;
    return sum;
}

qint64 ULJournal::bookWritten(const Data &data, const QDate &day)
{
    qint64 sum = 0;
    for (const Entry &entry : data.days.value(day))
        sum += entry.bookWritten;
    return sum;
}

qint64 ULJournal::bookWords(const Data &data, const QDate &day)
{
    qint64 total = -1;
    QDateTime seen;
    for (const Entry &entry : data.days.value(day)) {
        if (entry.bookWords >= 0 && (total < 0 || isLater(entry.at, seen))) {
            total = entry.bookWords;
            seen = entry.at;
        }
    }
    return total;
}

qint64 ULJournal::wordsWritten(const QDate &day) const
{
    return wordsWritten(m_data, day);
}

qint64 ULJournal::bookWritten(const QDate &day) const
{
    return bookWritten(m_data, day);
}

qint64 ULJournal::bookWords(const QDate &day) const
{
    return bookWords(m_data, day);
}
