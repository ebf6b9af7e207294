// The words of each version, counted once and kept in .umberleaf/history-words: counted when the
// snapshot is taken, keyed on the bytes counted, and a damaged or hostile file only costs
// counting again.
#include "HistoryTestSupport.h"
#include "ULHistoryWords.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace HistoryTestSupport;
using Change = ULHistory::Change;

class tst_HistoryWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void snapshotKeepsTheWordsOfThePageSaved();
    void damagedFileCountsAsEmpty_data();
    void damagedFileCountsAsEmpty();
    void writersKeepEachOthersEntries();

private:
    QTemporaryDir m_dir;
    QString m_notebook;
};

void tst_HistoryWords::init()
{
    static int count = 0;
    m_notebook = makeNotebook(m_dir.path() + QStringLiteral("/carnet%1").arg(++count));
    QVERIFY(!m_notebook.isEmpty());
}

void tst_HistoryWords::snapshotKeepsTheWordsOfThePageSaved()
{
    ULHistory history(m_notebook);
    const QString page = QStringLiteral("Personnages/Yann.md");
    const QByteArray first = "---\ntitre: Yann\n---\nYann garde le phare, seul.\n";
    const QByteArray second = "---\ntitre: Yann\n---\nYann garde le phare avec Anne.\n";
    QVERIFY(history.snapshot({Change{page, first, false}}, QStringLiteral("autosave")));
    QVERIFY(history.snapshot({Change{page, second, false}}, QStringLiteral("autosave")));
    ULHistoryWords words(m_notebook);
    words.load();
    const QList<ULHistory::Version> versions = history.versions(page);
    QCOMPARE(versions.size(), 3);
    // Each version saved has its own count, its front matter left out; the notebook as first
    // found (several pages at once) is counted when first listed.
    QCOMPARE(words.words(versions.at(0).blob), std::optional<quint64>(6));
    QCOMPARE(words.words(versions.at(1).blob), std::optional<quint64>(5));
    QCOMPARE(words.words(versions.at(0).blob).value(),
             ULHistory::wordsOfBytes(history.blobBytes(versions.at(0).blob).value()));
    QVERIFY(!words.words(versions.at(2).blob));
}

void tst_HistoryWords::damagedFileCountsAsEmpty_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short") << "truncate";
    QTest::newRow("one byte changed") << "flip";
    QTest::newRow("past the cap") << "huge";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a folder") << "folder";
}

void tst_HistoryWords::damagedFileCountsAsEmpty()
{
    QFETCH(QString, damage);
    const QString blob = QString::fromLatin1(ULHistory::blobId("Anne arrive.\n").toHex());
    const QString other = QString::fromLatin1(ULHistory::blobId("Anne part.\n").toHex());
    QVERIFY(QDir().mkpath(m_notebook + QStringLiteral("/.umberleaf")));
    {
        ULHistoryWords words(m_notebook);
        words.setWords(blob, 2);
        words.setChanges(other, blob, {1, 1});
        QVERIFY(words.save());
        ULHistoryWords again(m_notebook);
        again.load();
        QCOMPARE(again.words(blob), std::optional<quint64>(2));
        QCOMPARE(again.changes(other, blob).value().removed, 1u);
        QVERIFY(!again.changes(blob, other));
    }
    const QString path = ULHistoryWords::pathForNotebook(m_notebook);
    QByteArray bytes = ULTestFiles::readBytes(path);
    QVERIFY(QFile::remove(path));
    if (damage == QLatin1String("truncate")) {
        QVERIFY(ULTestFiles::writeBytes(path, bytes.left(bytes.size() - 7)));
    } else if (damage == QLatin1String("flip")) {
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x01);
        QVERIFY(ULTestFiles::writeBytes(path, bytes));
    } else if (damage == QLatin1String("huge")) {
        // A valid start, then far more than a cache of counts holds.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        QVERIFY(file.resize(ULHistoryWords::MaximumFileBytes + 1024));
    } else if (damage == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    ULHistoryWords words(m_notebook);
    words.load(); // returns: a FIFO is never opened
    QVERIFY(!words.words(blob));
    QVERIFY(!words.changes(other, blob));
    // Counted again, the file is written anew, whole (a folder in its place stays).
    words.setWords(blob, 2);
    QCOMPARE(words.save(), damage != QLatin1String("folder"));
    if (damage != QLatin1String("folder")) {
        ULHistoryWords again(m_notebook);
        again.load();
        QCOMPARE(again.words(blob), std::optional<quint64>(2));
        QVERIFY(QFileInfo(path).size() < 1024);
    }
}

void tst_HistoryWords::writersKeepEachOthersEntries()
{
    QVERIFY(QDir().mkpath(m_notebook + QStringLiteral("/.umberleaf")));
    const QString a = QString::fromLatin1(ULHistory::blobId("a").toHex());
    const QString b = QString::fromLatin1(ULHistory::blobId("b").toHex());
    // Two programs read the file, each counts a version, each saves.
    ULHistoryWords one(m_notebook);
    ULHistoryWords two(m_notebook);
    one.load();
    two.load();
    one.setWords(a, 10);
    two.setWords(b, 20);
    QVERIFY(one.save());
    QVERIFY(two.save());
    ULHistoryWords read(m_notebook);
    read.load();
    QCOMPARE(read.words(a), std::optional<quint64>(10));
    QCOMPARE(read.words(b), std::optional<quint64>(20));
    // A notebook whose hidden folder is gone gets none written.
    QVERIFY(QDir(m_notebook + QStringLiteral("/.umberleaf")).removeRecursively());
    ULHistoryWords late(m_notebook);
    late.setWords(a, 10);
    QVERIFY(!late.save());
    QVERIFY(!QFile::exists(m_notebook + QStringLiteral("/.umberleaf")));
}

QTEST_GUILESS_MAIN(tst_HistoryWords)
#include "tst_historywords.moc"
