#include "ULJournal.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

const QString ComputerKey = QStringLiteral("ULJournalComputer");

QDateTime timeFrom(const QJsonValue &value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

// Larger than any count a journal holds, and small enough that sums over every day and
// computer stay far from overflowing.
constexpr double LargestNumber = 1e15;

// A whole number of the file. A hand-edited file may hold anything: a value that is no number,
// or one beyond any count, is the fallback rather than whatever its conversion would make.
qint64 integerFrom(const QJsonValue &value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) && std::abs(number) <= LargestNumber ? qint64(number) : fallback;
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

std::optional<ULJournal::Data> ULJournal::parse(const QByteArray &bytes, int *format)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    if (format) {
        const QJsonValue version = root.value(QLatin1String("format"));
        const double number = version.isDouble() ? version.toDouble() : double(FormatVersion);
        // Bounded before it is converted: a number too large for an int is still a later
        // format, never taken for this one.
        constexpr int Largest = std::numeric_limits<int>::max();
        *format = !(number < double(Largest)) ? Largest : number < 0 ? 0 : int(number);
    }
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

namespace {

// A JSON string: the ids are the journal's own and the rest ISO dates, but a hand-edited
// file may bring anything back.
void appendString(QByteArray *out, const QString &text)
{
    out->append('"');
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out->append('\\');
            out->append(c);
        } else if (uchar(c) < 0x20) {
            out->append(QByteArray("\\u00") +
                        QByteArray::number(uchar(c), 16).rightJustified(2, '0'));
        } else {
            out->append(c);
        }
    }
    out->append('"');
}

// ISO dates and times written digit by digit: QDate's and QDateTime's own formatting costs
// microseconds each, and a journal holds thousands.
void appendDate(QByteArray *out, const QDate &date)
{
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "\"%04d-%02d-%02d\"", date.year(),
                                     date.month(), date.day());
    out->append(buffer, length);
}

void appendTime(QByteArray *out, const QDateTime &time)
{
    if (!time.isValid()) {
        out->append("\"\"");
        return;
    }
    const QDateTime utc = time.timeSpec() == Qt::UTC ? time : time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    char buffer[40];
    const int length = std::snprintf(
        buffer, sizeof buffer, "\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", date.year(),
        date.month(), date.day(), clock.hour(), clock.minute(), clock.second(), clock.msec());
    out->append(buffer, length);
}

void appendField(QByteArray *out, const char *key, qint64 value)
{
    out->append('"').append(key).append("\": ").append(QByteArray::number(value));
}

} // namespace

// Written by hand rather than through a JSON object: years of days make a file of hundreds of
// kilobytes, which the object model takes tens of milliseconds to build at every save. One day
// a line, so that a sync tool's own comparison and a person reading it see the days.
QByteArray ULJournal::serialize(const Data &data)
{
    QByteArray out;
    out.reserve(128 + data.days.size() * 110);
    out.append("{\n  \"format\": ").append(QByteArray::number(FormatVersion));
    if (data.goalsChanged.isValid()) {
        out.append(",\n  \"goals\": {");
        appendField(&out, "book", data.goals.bookWords);
        out.append(", ");
        if (data.goals.bookDate.isValid()) {
            out.append("\"date\": ");
            appendDate(&out, data.goals.bookDate);
            out.append(", ");
        }
        appendField(&out, "daily", data.goals.dailyWords);
        out.append(", \"changed\": ");
        appendTime(&out, data.goalsChanged);
        out.append('}');
    }
    out.append(",\n  \"days\": {");
    bool firstDay = true;
    for (auto day = data.days.constBegin(); day != data.days.constEnd(); ++day) {
        if (day->isEmpty())
            continue;
        out.append(firstDay ? "\n    " : ",\n    ");
        firstDay = false;
        appendDate(&out, day.key());
        out.append(": {");
        bool firstEntry = true;
        for (auto entry = day->constBegin(); entry != day->constEnd(); ++entry) {
            if (!firstEntry)
                out.append(", ");
            firstEntry = false;
            appendString(&out, entry.key());
            out.append(": {");
            appendField(&out, "words", entry->words);
            out.append(", ");
            appendField(&out, "book", entry->bookWritten);
            if (entry->bookWords >= 0) {
                out.append(", ");
                appendField(&out, "bookWords", entry->bookWords);
            }
            out.append(", \"at\": ");
            appendTime(&out, entry->at);
            out.append('}');
        }
        out.append('}');
    }
    out.append(firstDay ? "}\n}\n" : "\n  }\n}\n");
    return out;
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

bool ULJournal::readFile(const QString &path, std::optional<Data> *data, bool *damaged,
                         ULError *error, ULFileSystem::Stamp *stamp)
{
    *damaged = false;
    data->reset();
    const ULFileSystem::EntryKind kind = ULFileSystem::kindOfEntry(path);
    if (kind == ULFileSystem::EntryKind::Missing) {
        // Nothing there, or no way there (".umberleaf" a file): the write will say which.
        *data = Data();
        return true;
    }
    // Taken before the bytes: a write in between shows as a change the next time.
    const ULFileSystem::Stamp before = ULFileSystem::stampOf(path);
    if (kind != ULFileSystem::EntryKind::File || before.size > LargestFile) {
        *damaged = true;
        return false;
    }
    // A file that cannot be read at the moment (an I/O error, a stick's contacts, a permission)
    // says nothing of what it holds: it stays where it is, and the next save tries again.
    QByteArray bytes;
    if (!ULFileSystem::readFile(path, &bytes, error))
        return false;
    int format = FormatVersion;
    *data = parse(bytes, &format);
    if (!*data) {
        *damaged = true;
        return false;
    }
    if (format > FormatVersion) {
        data->reset();
        ULSetError(error, ULError::program(ULErrorCode::JournalUnreadable,
                                           ULFormat(ULLocalizedString(QStringLiteral(
                                                        "« %@ » vient d'une version plus récente "
                                                        "d'Umberleaf ; il est laissé tel quel.")),
                                                    {ULFileSystem::readablePath(path)})));
        return false;
    }
    if (stamp)
        *stamp = before;
    return true;
}

std::optional<ULJournal::Data> ULJournal::read(const QString &notebook, ULError *error)
{
    ULJournal journal(notebook, QString());
    std::optional<Data> data;
    bool damaged = false;
    ULError failure;
    if (readFile(journal.m_path, &data, &damaged, &failure))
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

bool ULJournal::keepAside(const QString &path, const QString &notebook, const QString &stamp,
                          QString *aside, ULError *error)
{
    const QString folder = ULFileSystem::directoryOf(path);
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString suffix = attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt);
        const QString candidate =
            folder + QStringLiteral("/journal-%1%2.damaged.json").arg(stamp, suffix);
        ULError failure;
        if (!ULFileSystem::staysWithin(candidate, notebook, error))
            return false;
        if (ULFileSystem::moveItem(path, candidate, &failure)) {
            *aside = candidate;
            return true;
        }
        if (failure.domain != QLatin1String(ULPOSIXErrorDomain) || failure.code != EEXIST) {
            ULSetError(error, failure);
            return false;
        }
    }
    ULSetError(error, ULError::system(EEXIST, ULFileSystem::readablePath(path)));
    return false;
}

bool ULJournal::load(ULError *error)
{
    const Request sent = request(false);
    return take(sent, sync(sent), error);
}

ULJournal::Request ULJournal::request(bool write) const
{
    Request request;
    request.notebook = m_notebook;
    request.computer = m_computer;
    request.memory = m_data;
    request.onDisk = m_onDisk;
    request.write = write;
    request.asideStamp = now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    request.revision = m_revision;
    return request;
}

ULJournal::Result ULJournal::sync(const Request &request)
{
    Result result;
    const QString path = journalPathOfNotebook(request.notebook);
    if (!request.write) {
        std::optional<Data> data;
        bool damaged = false;
        ULFileSystem::Stamp stamp;
        if (readFile(path, &data, &damaged, &result.error, &stamp)) {
            result.ok = true;
            result.data = std::move(*data);
            result.stamp = stamp;
            result.stampKnown = true;
            return result;
        }
        if (damaged)
            result.ok = keepAside(path, request.notebook, request.asideStamp, &result.keptAside,
                                  &result.error);
        return result;
    }

    // A write-protected notebook (a locked stick) stays as it is, even for root, who could.
    if (!ULFileSystem::isWritable(request.notebook)) {
        result.error = ULError::system(EACCES, ULFileSystem::readablePath(request.notebook));
        return result;
    }
    const QString folder = ULFileSystem::directoryOf(path);
    if (!ULFileSystem::staysWithin(folder, request.notebook, &result.error) ||
        !ULFileSystem::makePath(folder, &result.error))
        return result;
    std::optional<Data> disk;
    bool damaged = false;
    ULError readError;
    if (request.onDisk.exists && ULFileSystem::stampOf(path) == request.onDisk) {
        // Still the file this journal last read or wrote (a sync tool brings a new file, never
        // the same one changed in place): memory holds all of it already.
        disk = Data();
    } else if (!readFile(path, &disk, &damaged, &readError)) {
        // What memory holds is the last good state of the file: it carries on from there.
        if (!damaged) {
            result.error = readError;
            return result;
        }
        if (!keepAside(path, request.notebook, request.asideStamp, &result.keptAside,
                       &result.error))
            return result;
        disk = Data();
    }
    Data written = merged(request.memory, *disk, request.computer);
    if (!ULFileSystem::writeFileAtomicallyWithin(path, serialize(written), request.notebook,
                                                 &result.error)) {
        result.stampKnown = true; // unknown now: read again next time
        return result;
    }
    result.ok = true;
    result.data = std::move(written);
    result.stamp = ULFileSystem::stampOf(path);
    result.stampKnown = true;
    return result;
}

bool ULJournal::take(const Request &request, const Result &result, ULError *error, bool *changed)
{
    if (changed)
        *changed = false;
    m_keptAside = result.keptAside;
    if (!result.ok) {
        if (request.write && result.stampKnown)
            m_onDisk = {};
        ULSetError(error, result.error);
        return false;
    }
    // This computer's entries from memory (they may have grown since the request), every
    // other one from the file.
    Data taken = merged(m_data, result.data, m_computer);
    if (changed)
        *changed = !(taken == m_data);
    m_data = std::move(taken);
    if (result.stampKnown)
        m_onDisk = result.stamp;
    if (request.write && m_revision == request.revision)
        m_unsaved = false;
    return true;
}

bool ULJournal::fileChanged() const
{
    return ULFileSystem::stampOf(journalPathOfNotebook(m_notebook)) != m_onDisk;
}

bool ULJournal::save(ULError *error)
{
    const Request sent = request(true);
    return take(sent, sync(sent), error);
}

ULJournal::Entry &ULJournal::todaysEntry()
{
    const QDateTime time = now();
    Entry &entry = m_data.days[time.date()][m_computer];
    entry.at = time.toUTC();
    m_unsaved = true;
    ++m_revision;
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
    ++m_revision;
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
