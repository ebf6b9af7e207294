#include "ULNotebookSearch.h"
#include "ULSearchWorker.h"
#include "ULTestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

class tst_NotebookSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void resultsInSidebarOrder();
    void frontMatterIsNotText_data();
    void frontMatterIsNotText();
    void linesAndColumns();
    void contextAroundTheMatch();
    void unsavedTextReplacesTheFile();
    void keptMatchesStillCountAll();
    void notebookLanguage();
    void workerStreamsEveryResult();
    void newSearchCancelsTheOldOne();
    void invalidQueryFinishesAtOnce();
    void runawayExpressionIsNamedAndTheSearchGoesOn();
    void newSearchStopsARunawayOne();
    void pageLeadingOutsideIsNotRead();

private:
    QString write(const QString &relative, const QString &text);
    QList<ULSearchPage> pages() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ULProject> m_project;
};

void tst_NotebookSearch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_project = ULProject::createNotebook(m_dir->path(), u"Le Phare"_qs);
    QVERIFY(m_project);
    // A new notebook starts with a first chapter; these tests write their own pages.
    for (const ULProjectItemPtr &item : m_project->itemsInSection(ULSection::Book))
        QVERIFY(QFile::remove(item->filePath()));
}

QString tst_NotebookSearch::write(const QString &relative, const QString &text)
{
    const QString path = m_dir->path() + u'/' + relative;
    writeBytes(path, text.toUtf8());
    return path;
}

QList<ULSearchPage> tst_NotebookSearch::pages() const
{
    return ULNotebookSearch::pagesOfProject(*m_project);
}

void tst_NotebookSearch::resultsInSidebarOrder()
{
    // Written out of order, and in each folder the sidebar's order differs from the names'.
    write(u"Notes/Recherches.md"_qs, u"---\ntags: Yann\n---\n\nRien ici.\n"_qs);
    write(u"Personnages/Yann Le Bihan.md"_qs, u"# Gardien\n"_qs);
    write(u"Livre/10 - La fin.md"_qs, u"Yann part.\n"_qs);
    write(u"Livre/02 - La tempête.md"_qs, u"Yann, puis YANN et yann.\n"_qs);
    write(u"Lieux/Le phare.md"_qs, u"Aucun gardien.\n"_qs);

    const QList<ULPageResult> results =
        ULNotebookSearch::searchPages(pages(), u"yann"_qs, {}, u"fr"_qs);
    QStringList titles;
    for (const ULPageResult &result : results)
        titles.append(result.title);
    QCOMPARE(titles,
             (QStringList{u"La tempête"_qs, u"La fin"_qs, u"Yann Le Bihan"_qs, u"Recherches"_qs}));
    QCOMPARE(results.at(0).section, ULSection::Book);
    QCOMPARE(results.at(0).matches.size(), 3);
    QCOMPARE(results.at(1).matches.size(), 1);
    // A title and a tag count as results of their own, with nothing in the text.
    QCOMPARE(results.at(2).section, ULSection::Characters);
    QCOMPARE(results.at(2).titleMatches, (QList<ULTextSpan>{{0, 4}}));
    QVERIFY(results.at(2).matches.isEmpty());
    QCOMPARE(results.at(3).matchedTags, QStringList{u"Yann"_qs});
    QVERIFY(results.at(3).matches.isEmpty());
    // Indices place each result among the pages searched, for a list filled out of order.
    QVERIFY(results.at(0).index < results.at(1).index);
    QVERIFY(results.at(2).index < results.at(3).index);
}

void tst_NotebookSearch::frontMatterIsNotText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("matches");
    QTest::addColumn<qsizetype>("firstStart");

    QTest::newRow("field value") << u"---\ntype: phare\n---\n\nLe phare.\n"_qs << 1
                                 << qsizetype(3);
    QTest::newRow("CRLF block") << u"---\r\ntype: phare\r\n---\r\n\r\nphare\r\n"_qs << 1
                                << qsizetype(0);
    QTest::newRow("no block: dashes are text") << u"---\nphare\n---\n"_qs << 1 << qsizetype(4);
    QTest::newRow("only in the block")
        << u"---\nlieu: phare\n---\n\nLa mer.\n"_qs << 0 << qsizetype(-1);
}

void tst_NotebookSearch::frontMatterIsNotText()
{
    QFETCH(QString, file);
    QFETCH(int, matches);
    QFETCH(qsizetype, firstStart);

    const QString path = write(u"Lieux/Ouessant.md"_qs, file);
    const ULSearchPage page{path, u"Ouessant"_qs, ULSection::Places, std::nullopt, m_dir->path()};
    ULSearchMatcher matcher(u"phare"_qs, {}, u"fr"_qs);
    const ULPageResult result = ULNotebookSearch::searchPage(matcher, page, 0);
    QCOMPARE(result.matches.size(), matches);
    if (matches == 0)
        return;
    // The position is the editor's: in the text under the block.
    const ULNotebookSearch::PageText text = ULNotebookSearch::splitPage(file);
    QCOMPARE(result.matches.first().span.start, firstStart);
    QCOMPARE(text.body.mid(firstStart, 5).toLower(), u"phare"_qs);
}

void tst_NotebookSearch::linesAndColumns()
{
    // Lines count the block's; columns count characters, not code units.
    const QString path =
        write(u"Livre/01 - Un.md"_qs,
              u"---\ntags: Ouessant\n---\n\nPremière ligne\n\U0001F30A Yann\n"_qs);
    ULSearchMatcher matcher(u"yann"_qs, {}, u"fr"_qs);
    const ULPageResult result = ULNotebookSearch::searchPage(
        matcher, {path, u"Un"_qs, ULSection::Book, std::nullopt, m_dir->path()}, 0);
    QCOMPARE(result.matches.size(), 1);
    QCOMPARE(result.matches.first().line, 6);
    QCOMPARE(result.matches.first().column, 3);
}

void tst_NotebookSearch::contextAroundTheMatch()
{
    const QString before = QString(60, u'a');
    const QString after = QString(100, u'b');
    const QString path = write(u"Livre/01 - Un.md"_qs, u"Ligne avant\n\t  "_qs + before +
                                                           u" Yann "_qs + after + u"\nFin"_qs);
    ULSearchMatcher matcher(u"yann"_qs, {}, u"fr"_qs);
    const ULSearchMatch match =
        ULNotebookSearch::searchPage(
            matcher, {path, u"Un"_qs, ULSection::Book, std::nullopt, m_dir->path()}, 0)
            .matches.value(0);
    QCOMPARE(match.context.mid(match.contextSpan.start, match.contextSpan.length), u"Yann"_qs);
    QVERIFY(match.context.startsWith(u"…"_qs));
    QVERIFY(match.context.endsWith(u"…"_qs));
    QVERIFY(!match.context.contains(u'\n'));
    QVERIFY(match.context.size() < before.size() + after.size());

    // A short line is shown whole, without its indentation.
    const QString shortPath = write(u"Livre/02 - Deux.md"_qs, u"\t  Yann dort.\n"_qs);
    const ULSearchMatch whole =
        ULNotebookSearch::searchPage(
            matcher, {shortPath, u"Deux"_qs, ULSection::Book, std::nullopt, m_dir->path()}, 0)
            .matches.value(0);
    QCOMPARE(whole.context, u"Yann dort."_qs);
    QCOMPARE(whole.contextSpan, (ULTextSpan{0, 4}));
}

void tst_NotebookSearch::unsavedTextReplacesTheFile()
{
    const QString path = write(u"Livre/01 - Un.md"_qs, u"Yann sur le quai.\n"_qs);
    ULSearchPage page{path, u"Un"_qs, ULSection::Book, u"Erwan sur le quai.\n"_qs, m_dir->path()};
    QVERIFY(ULNotebookSearch::searchPages({page}, u"yann"_qs, {}, u"fr"_qs).isEmpty());
    QCOMPARE(ULNotebookSearch::searchPages({page}, u"erwan"_qs, {}, u"fr"_qs).size(), 1);
}

void tst_NotebookSearch::keptMatchesStillCountAll()
{
    const QString path = write(u"Livre/01 - Un.md"_qs, u"Yann\nyann\nYANN\nYann\n"_qs);
    ULSearchMatcher matcher(u"yann"_qs, {}, u"fr"_qs);
    const ULSearchPage page{path, u"Un"_qs, ULSection::Book, std::nullopt, m_dir->path()};
    const ULPageResult kept = ULNotebookSearch::searchPage(matcher, page, 0, 2);
    QCOMPARE(kept.matchCount, 4);
    QCOMPARE(kept.matches.size(), 2);
    QCOMPARE(kept.matches.at(1).line, 2);
    const ULPageResult all = ULNotebookSearch::searchPage(matcher, page, 0);
    QCOMPARE(all.matchCount, 4);
    QCOMPARE(all.matches.size(), 4);
}

void tst_NotebookSearch::notebookLanguage()
{
    QCOMPARE(ULNotebookSearch::languageOfNotebook(m_dir->path()), u"fr"_qs);
    write(u"projet.md"_qs, u"---\ntitre: Le Phare\nlangue: en\n---\n"_qs);
    QCOMPARE(ULNotebookSearch::languageOfNotebook(m_dir->path()), u"en"_qs);
}

void tst_NotebookSearch::workerStreamsEveryResult()
{
    for (int i = 1; i <= 60; ++i) {
        write(u"Livre/%1 - Chapitre.md"_qs.arg(i, 2, 10, QChar(u'0')),
              i % 3 == 0 ? u"Yann revient.\n"_qs : u"La mer.\n"_qs);
    }
    ULSearchWorker worker;
    QSignalSpy results(&worker, &ULSearchWorker::resultsFound);
    QSignalSpy finished(&worker, &ULSearchWorker::finished);
    const quint64 generation = worker.start(pages(), u"yann"_qs, {}, u"fr"_qs);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toULongLong(), generation);
    QCOMPARE(finished.first().at(1).toInt(), 60);
    QList<int> indices;
    for (const QList<QVariant> &signal : results) {
        QCOMPARE(signal.at(0).toULongLong(), generation);
        for (const ULPageResult &result : signal.at(1).value<QList<ULPageResult>>())
            indices.append(result.index);
    }
    std::sort(indices.begin(), indices.end());
    QList<int> expected;
    for (int i = 2; i < 60; i += 3)
        expected.append(i);
    QCOMPARE(indices, expected);
}

void tst_NotebookSearch::newSearchCancelsTheOldOne()
{
    const QString long_text = QString(u"Yann marche. "_qs).repeated(4000);
    for (int i = 1; i <= 150; ++i)
        write(u"Livre/%1 - Chapitre.md"_qs.arg(i, 3, 10, QChar(u'0')), long_text);
    write(u"Notes/Erwan.md"_qs, u"Erwan.\n"_qs);
    ULSearchWorker worker;
    QSignalSpy finished(&worker, &ULSearchWorker::finished);
    QSignalSpy results(&worker, &ULSearchWorker::resultsFound);
    const quint64 first = worker.start(pages(), u"yann"_qs, {}, u"fr"_qs);
    const quint64 second = worker.start(pages(), u"erwan"_qs, {}, u"fr"_qs);
    QVERIFY(second != first);
    QVERIFY(finished.wait(10000));
    worker.waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toULongLong(), second);
    int secondPages = 0;
    int firstPages = 0;
    for (const QList<QVariant> &signal : results) {
        const int count = int(signal.at(1).value<QList<ULPageResult>>().size());
        (signal.at(0).toULongLong() == second ? secondPages : firstPages) += count;
    }
    QCOMPARE(secondPages, 1);
    // Nothing of the first search arrives once the second has started, not even what it had
    // already found.
    QCOMPARE(firstPages, 0);
}

void tst_NotebookSearch::invalidQueryFinishesAtOnce()
{
    write(u"Livre/01 - Un.md"_qs, u"(Yann\n"_qs);
    ULSearchWorker worker;
    QSignalSpy invalid(&worker, &ULSearchWorker::invalidQuery);
    QSignalSpy results(&worker, &ULSearchWorker::resultsFound);
    ULSearchOptions options;
    options.regularExpression = true;
    const quint64 generation = worker.start(pages(), u"(Yann"_qs, options, u"fr"_qs);
    QVERIFY(invalid.wait(5000));
    QCOMPARE(invalid.first().at(0).toULongLong(), generation);
    QVERIFY(!invalid.first().at(1).toString().isEmpty());
    QVERIFY(results.isEmpty());
}

namespace {

// (a+)+$ over this line tries 2^40 ways of cutting the a's before failing at the b.
const QString Runaway = u"(a+)+$"_qs;
const QString RunawayLine = QString(40, u'a') + u"b\n"_qs;

ULSearchOptions regex()
{
    ULSearchOptions options;
    options.regularExpression = true;
    return options;
}

} // namespace

void tst_NotebookSearch::runawayExpressionIsNamedAndTheSearchGoesOn()
{
    write(u"Livre/01 - Un.md"_qs, u"aa\n"_qs + RunawayLine + u"aaa\n"_qs);
    write(u"Livre/02 - Deux.md"_qs, u"aaaa\n"_qs);
    ULSearchWorker worker;
    worker.setTimeLimit(50);
    QSignalSpy results(&worker, &ULSearchWorker::resultsFound);
    QSignalSpy finished(&worker, &ULSearchWorker::finished);
    worker.start(pages(), Runaway, regex(), u"fr"_qs);
    QVERIFY(finished.wait(20000));
    QMap<int, ULPageResult> byIndex;
    for (const QList<QVariant> &signal : results) {
        for (const ULPageResult &result : signal.at(1).value<QList<ULPageResult>>())
            byIndex.insert(result.index, result);
    }
    QCOMPARE(byIndex.size(), 2);
    // The page the expression gave up on says so, with what it found before.
    QVERIFY(byIndex.value(0).tooComplex);
    QCOMPARE(byIndex.value(0).matchCount, 1);
    QVERIFY(!byIndex.value(1).tooComplex);
    QCOMPARE(byIndex.value(1).matchCount, 1);
}

// With no time limit, a new keystroke alone has to stop the thread caught in the match, and
// the worker's threads are then done: closing the window waits on nothing.
void tst_NotebookSearch::newSearchStopsARunawayOne()
{
    write(u"Livre/01 - Un.md"_qs, RunawayLine.repeated(3));
    write(u"Notes/Erwan.md"_qs, u"Erwan.\n"_qs);
    auto worker = std::make_unique<ULSearchWorker>();
    worker->setTimeLimit(0);
    QSignalSpy finished(worker.get(), &ULSearchWorker::finished);
    worker->start(pages(), Runaway, regex(), u"fr"_qs);
    QTRY_VERIFY(worker->isRunning());
    QTest::qWait(50);
    const quint64 second = worker->start(pages(), u"erwan"_qs, {}, u"fr"_qs);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.last().at(0).toULongLong(), second);
    QVERIFY(worker->waitForDone(5000));

    // Cancelled as it goes, inside the match.
    worker->start(pages(), Runaway, regex(), u"fr"_qs);
    QTRY_VERIFY(worker->isRunning());
    worker.reset();
}

// Livre/00.md -> ~/.ssh/id_rsa is listed, but what it points to is never read.
void tst_NotebookSearch::pageLeadingOutsideIsNotRead()
{
    QTemporaryDir outside;
    const QString secret = outside.path() + u"/id_rsa"_qs;
    writeBytes(secret, "---\ntags: clef\n---\n\nBEGIN OPENSSH PRIVATE KEY\n");
    const QString link = m_dir->path() + u"/Livre/00 - Clef.md"_qs;
    QVERIFY(QFile::link(secret, link));
    write(u"Livre/01 - Un.md"_qs, u"La clef du phare.\n"_qs);

    const QList<ULSearchPage> all = pages();
    const auto linked = std::find_if(all.cbegin(), all.cend(),
                                     [&](const ULSearchPage &page) { return page.path == link; });
    QVERIFY(linked != all.cend());
    ULError error;
    QVERIFY(!ULNotebookSearch::readPage(*linked, &error));
    QVERIFY(!error.description.isEmpty());
    // Not even the text the window would hand over for it.
    ULSearchPage held = *linked;
    held.contents = u"BEGIN OPENSSH PRIVATE KEY"_qs;
    QVERIFY(!ULNotebookSearch::readPage(held));

    // A section's folder that is itself a link to a folder elsewhere.
    QTemporaryDir elsewhere;
    writeBytes(elsewhere.path() + u"/Brest.md"_qs, "OPENSSH ailleurs\n");
    QVERIFY(QDir(m_dir->path() + u"/Lieux"_qs).removeRecursively());
    QVERIFY(QFile::link(elsewhere.path(), m_dir->path() + u"/Lieux"_qs));
    QList<ULSearchPage> withFolder = all;
    withFolder.append({m_dir->path() + u"/Lieux/Brest.md"_qs, u"Brest"_qs, ULSection::Places,
                       std::nullopt, m_dir->path()});
    QVERIFY(!ULNotebookSearch::readPage(withFolder.last()));

    for (const QString &query : {u"openssh"_qs, u"clef"_qs}) {
        QStringList paths;
        for (const ULPageResult &result :
             ULNotebookSearch::searchPages(withFolder, query, {}, u"fr"_qs)) {
            if (!result.matches.isEmpty() || !result.matchedTags.isEmpty())
                paths.append(result.path);
        }
        QCOMPARE(paths, query == u"clef"_qs ? QStringList{m_dir->path() + u"/Livre/01 - Un.md"_qs}
                                            : QStringList());
    }
}

QTEST_GUILESS_MAIN(tst_NotebookSearch)
#include "tst_notebooksearch.moc"
