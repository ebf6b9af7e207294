/*
 * Tests replacing text and renaming tags across a notebook, from the rules for a single match up
 * to the files on disk. plan() or tagRenamePlan() first works out the new text of each page
 * concerned without writing, apply() writes the pages still included, and undo() takes the written
 * list of that outcome to put them back. Between these steps the tests change, lock or link pages,
 * to check that a page no longer as it was read is left alone and reported while the others go
 * through. init() gives each test a fresh notebook, and write(), read() and pages() work on it.
 */
#include "ULErrorCode.h"
#include "ULLocalization.h"
#include "ULNotebookReplace.h"
#include "ULTestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace ULTestFiles;

class tst_NotebookReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no page
    // carries over from one to the next.
    void init();
    void keepingCase_data();
    void keepingCase();
    void replacedText_data();
    void replacedText();
    void planCountsAndLeavesTheBlock();
    void replaceAllWritesTheTickedPages();
    void unwritablePageIsNamedAndTheOthersSaved();
    void pageChangedSincePlanIsLeftAlone();
    void undoPutsEveryPageBack();
    void undoLeavesALaterEditAlone();
    void renameTagEverywhere();
    void ignoredQueryReplacesNothing_data();
    void ignoredQueryReplacesNothing();
    void planShowsEachChangeInItsLine();
    void pageLeadingOutsideIsLeftAlone();
    void runawayExpressionLeavesItsPageWhole();

private:
    // Replaces the page if it exists, and returns its full path in the form that failures report,
    // so the two can be compared directly.
    QString write(const QString &relative, const QString &text);
    QString read(const QString &path) const { return QString::fromUtf8(readBytes(path)); }
    // Lists the pages anew at each call, so pages written since the last one are included.
    QList<ULSearchPage> pages() const { return ULNotebookSearch::pagesOfProject(*m_project); }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so that on destruction the project goes before its folder is removed.
    std::unique_ptr<ULProject> m_project;
};

void tst_NotebookReplace::init()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    m_dir = std::make_unique<QTemporaryDir>();
    m_project = ULProject::createNotebook(m_dir->path(), u"Le Phare"_qs);
    QVERIFY(m_project);
    // A new notebook starts with a first chapter; these tests write their own pages.
    for (const ULProjectItemPtr &item : m_project->itemsInSection(ULSection::Book))
        QVERIFY(QFile::remove(item->filePath()));
}

QString tst_NotebookReplace::write(const QString &relative, const QString &text)
{
    const QString path = m_dir->path() + u'/' + relative;
    writeBytes(path, text.toUtf8());
    return path;
}

// The case of the match decides. All capitals put the replacement in capitals, a capitalised match
// raises its first letter, and a lower-case match lowers it. A match in mixed case or without
// letters leaves the replacement as typed.
void tst_NotebookReplace::keepingCase_data()
{
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("capitalised") << u"Yann"_qs << u"Erwan"_qs << u"Erwan"_qs;
    QTest::newRow("capitals") << u"YANN"_qs << u"Erwan"_qs << u"ERWAN"_qs;
    QTest::newRow("lower") << u"yann"_qs << u"Erwan"_qs << u"erwan"_qs;
    QTest::newRow("capitalised from lower") << u"Yann"_qs << u"erwan"_qs << u"Erwan"_qs;
    QTest::newRow("accented capitals") << u"ÉLÈVE"_qs << u"écolière"_qs << u"ÉCOLIÈRE"_qs;
    QTest::newRow("accented capital first") << u"Élève"_qs << u"écolière"_qs << u"Écolière"_qs;
    QTest::newRow("mixed match keeps the typed") << u"yAnN"_qs << u"Erwan"_qs << u"Erwan"_qs;
    // A capital beyond the first letter marks the replacement as mixed, and a lower-case match
    // then leaves it whole: yann gives McAllister where Erwan would become erwan. A match in
    // capitals still overrides it.
    QTest::newRow("mixed replacement kept on lower")
        << u"yann"_qs << u"McAllister"_qs << u"McAllister"_qs;
    QTest::newRow("mixed replacement kept on capitalised")
        << u"Yann"_qs << u"McAllister"_qs << u"McAllister"_qs;
    QTest::newRow("mixed replacement in capitals")
        << u"YANN"_qs << u"McAllister"_qs << u"MCALLISTER"_qs;
    // A single capital is both capitalised and all capitals; it counts as capitalised, or
    // replacing Y would shout ERWAN.
    QTest::newRow("one capital letter") << u"Y"_qs << u"erwan"_qs << u"Erwan"_qs;
    // The first letter is what counts, not the first character, which here is a quotation mark.
    QTest::newRow("leading punctuation") << u"«Yann"_qs << u"«erwan"_qs << u"«Erwan"_qs;
    QTest::newRow("no letters") << u"42"_qs << u"Erwan"_qs << u"Erwan"_qs;
}

void tst_NotebookReplace::keepingCase()
{
    QFETCH(QString, match);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(ULNotebookReplace::replacementKeepingCase(match, replacement), expected);
}

void tst_NotebookReplace::replacedText_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("case kept per match")
        << u"yann"_qs << u"Erwan"_qs << false << false << u"Yann, YANN et yann."_qs
        << u"Erwan, ERWAN et erwan."_qs;
    QTest::newRow("accents aside") << u"eleve"_qs << u"écolier"_qs << false << false
                                   << u"L’élève et l’Élève."_qs << u"L’écolier et l’Écolier."_qs;
    // With matchCase on, the replacement is not adapted: Yann becomes erwan, and YANN is not
    // matched at all.
    QTest::newRow("match case takes the replacement as typed")
        << u"Yann"_qs << u"erwan"_qs << true << false << u"Yann, YANN"_qs << u"erwan, YANN"_qs;
    // $1 is filled in separately for each match, with Anne in the first and Yann in the second.
    QTest::newRow("regex groups") << u"(\\w+) Le Bihan"_qs << u"$1 Le Gall"_qs << false << true
                                  << u"Anne Le Bihan, Yann Le Bihan."_qs
                                  << u"Anne Le Gall, Yann Le Gall."_qs;
    // Matches are positions in the original text, 1 and 5 here. Once the first replacement has
    // added two characters the second lands at 7, so writing at the original positions would
    // damage the text.
    QTest::newRow("longer and shorter replacements keep the rest")
        << u"a"_qs << u"ooo"_qs << false << false << u"xax\nbab"_qs << u"xooox\nbooob"_qs;
    // An expression that can match nothing replaces only what it does match.
    QTest::newRow("regex that can match empty")
        << u"a*"_qs << u"-"_qs << false << true << u"baac a"_qs << u"b-c -"_qs;
    QTest::newRow("a soft hyphen is nothing to replace")
        << u"\u00AD"_qs << u"X"_qs << false << false << u"phare"_qs << u"phare"_qs;
}

void tst_NotebookReplace::replacedText()
{
    QFETCH(QString, query);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);
    QFETCH(bool, regex);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    ULSearchOptions options;
    options.matchCase = matchCase;
    options.regularExpression = regex;
    ULSearchMatcher matcher(query, options, u"fr"_qs);
    // The spans from matches() index into text, so both calls have to be given the same matcher
    // and the same string.
    QCOMPARE(ULNotebookReplace::replacedText(matcher, text, matcher.matches(text), replacement),
             expected);
}

void tst_NotebookReplace::ignoredQueryReplacesNothing_data()
{
    QTest::addColumn<QString>("query");
    // A string of flags, of which the test reads one: r turns the query into a regular expression.
    QTest::addColumn<QString>("options");

    QTest::newRow("soft hyphen") << u"\u00AD"_qs << QString();
    QTest::newRow("zero width space") << u"\u200B"_qs << QString();
    QTest::newRow("control character") << u"\u0001"_qs << QString();
    // With accents ignored, a combining accent on its own leaves nothing to look for.
    QTest::newRow("lone accent, accents ignored") << u"\u0301"_qs << QString();
    QTest::newRow("regex matching only empty") << u"x*"_qs << u"r"_qs;
}

// A query of characters that weigh nothing would match with length 0 before every character,
// and Replace All would write between them all.
void tst_NotebookReplace::ignoredQueryReplacesNothing()
{
    QFETCH(QString, query);
    QFETCH(QString, options);
    // The page needs some text: on an empty notebook the plan would be empty whatever the query.
    write(u"Livre/01 - Yann.md"_qs, u"Yann arrive au phare.\n"_qs);
    ULSearchOptions searchOptions;
    searchOptions.regularExpression = options.contains(u'r');
    QVERIFY(ULNotebookReplace::plan(pages(), query, u"X"_qs, searchOptions, u"fr"_qs).isEmpty());
}

void tst_NotebookReplace::planShowsEachChangeInItsLine()
{
    write(u"Livre/01 - Yann.md"_qs,
          u"---\ntags: Yann\n---\n\nLe phare.\nYann arrive, et Yann repart.\n"_qs);
    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::plan(pages(), u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs);
    QCOMPARE(plan.size(), 1);
    // A reference into plan, which has to stay alive as long as changes is used.
    const QList<ULNotebookReplace::Change> &changes = plan.first().changes;
    QCOMPARE(changes.size(), 2);
    // Lines of the file, front matter included, as the search lists them.
    QCOMPARE(changes.at(0).line, 6);
    QCOMPARE(changes.at(0).before, u"Yann arrive, et Yann repart."_qs);
    // Each change is shown on its own, with the line's other matches still unreplaced: here the
    // second Yann stays, and in the next change the first one does.
    QCOMPARE(changes.at(0).after, u"Erwan arrive, et Yann repart."_qs);
    QCOMPARE(changes.at(0).afterSpan, (ULTextSpan{0, 5}));
    QCOMPARE(changes.at(1).line, 6);
    QCOMPARE(changes.at(1).after, u"Yann arrive, et Erwan repart."_qs);
    // Start and length in before, where the second name begins at 16. The longer Erwan of the
    // first change does not shift it, since that change is not applied here.
    QCOMPARE(changes.at(1).beforeSpan, (ULTextSpan{16, 4}));

    // A long line is shortened around the change.
    const QString longLine =
        QString(u"la mer "_qs).repeated(20) + u"Yann"_qs + QString(u" la lande"_qs).repeated(20);
    // The line is 324 characters long, with the name at 140, so text has to be cut on both sides.
    write(u"Livre/01 - Yann.md"_qs, longLine + u'\n');
    const QList<ULNotebookReplace::PlanEntry> shortened =
        ULNotebookReplace::plan(pages(), u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs);
    QCOMPARE(shortened.size(), 1);
    const ULNotebookReplace::Change &change = shortened.first().changes.first();
    QVERIFY(change.before.startsWith(u'…') && change.before.endsWith(u'…'));
    QVERIFY(change.before.size() < 100);
    // The span counts from the start of the shortened text, ellipsis included. The position in the
    // full line, 140, would lie beyond it.
    QCOMPARE(change.after.mid(change.afterSpan.start, change.afterSpan.length), u"Erwan"_qs);
}

// A page that is a link to a file outside the notebook is neither read nor written.
void tst_NotebookReplace::pageLeadingOutsideIsLeftAlone()
{
    QTemporaryDir outside;
    const QString secret = outside.path() + u"/id_rsa"_qs;
    writeBytes(secret, "---\ntags: Yann\n---\n\nYann secret\n");
    QVERIFY(QFile::link(secret, m_dir->path() + u"/Livre/00 - Lien.md"_qs));
    write(u"Livre/01 - Yann.md"_qs, u"---\ntags: Yann\n---\n\nYann.\n"_qs);
    QList<ULSearchPage> linked = pages();
    // Confirms that the link is listed among the pages. Otherwise the plan could lack it simply
    // because it was never offered, and the test would prove nothing.
    QVERIFY(std::any_of(linked.cbegin(), linked.cend(), [](const ULSearchPage &page) {
        return page.path.endsWith(u"00 - Lien.md"_qs);
    }));

    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::plan(linked, u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs);
    QCOMPARE(plan.size(), 1);
    QVERIFY(plan.first().path.endsWith(u"01 - Yann.md"_qs));
    // Applied for real, so that the comparison below also covers a write passing through the link.
    QVERIFY(ULNotebookReplace::apply(plan, m_dir->path()).succeeded());
    QCOMPARE(readBytes(secret), QByteArray("---\ntags: Yann\n---\n\nYann secret\n"));
    // Renaming a tag skips the link too, although its target carries the same tag. The real page
    // still counts, since the replacement above left its front matter alone.
    QCOMPARE(ULNotebookReplace::tagRenamePlan(linked, u"yann"_qs, u"Erwan"_qs).size(), 1);
}

// A page the expression gave up on would be replaced only up to where it stopped: it is left
// out whole, and named.
void tst_NotebookReplace::runawayExpressionLeavesItsPageWhole()
{
    // The first line matches easily before the second one exhausts the expression, so a page
    // replaced halfway would show up as an entry in the plan.
    write(u"Livre/01 - Un.md"_qs, u"aaa\n"_qs + QString(40, u'a') + u"b\naa\n"_qs);
    write(u"Livre/02 - Deux.md"_qs, u"aaaa\n"_qs);
    ULSearchOptions options;
    options.regularExpression = true;
    QStringList tooComplex;
    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::plan(pages(), u"(a+)+$"_qs, u"x"_qs, options, u"fr"_qs, &tooComplex);
    QCOMPARE(plan.size(), 1);
    QCOMPARE(plan.first().title, u"Deux"_qs);
    QCOMPARE(plan.first().newText, u"x\n"_qs);
    // Pages given up on are returned by title through the optional last argument, apart from the
    // plan.
    QCOMPARE(tooComplex, QStringList{u"Un"_qs});
}

void tst_NotebookReplace::planCountsAndLeavesTheBlock()
{
    write(u"Livre/01 - Yann.md"_qs,
          u"---\r\ntags: Yann\r\nresume: Yann arrive\r\n---\r\n\r\nYann, yann.\r\n"_qs);
    // A page without a match gets no entry in the plan, not one with a count of 0.
    write(u"Livre/02 - Vide.md"_qs, u"Personne.\n"_qs);
    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::plan(pages(), u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs);
    QCOMPARE(plan.size(), 1);
    // The name occurs five times counting the title, the tags and the summary; the two in the text
    // are what is replaced.
    QCOMPARE(plan.first().count, 2);
    QCOMPARE(plan.first().title, u"Yann"_qs);
    // The block, tags included, is the page's data, not its text.
    QCOMPARE(plan.first().newText,
             u"---\ntags: Yann\nresume: Yann arrive\n---\n\nErwan, erwan.\n"_qs);
}

void tst_NotebookReplace::replaceAllWritesTheTickedPages()
{
    const QString one = write(u"Livre/01 - Un.md"_qs, u"Yann.\n"_qs);
    const QString two = write(u"Livre/02 - Deux.md"_qs, u"YANN !\n"_qs);
    QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::plan(pages(), u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs);
    QCOMPARE(plan.size(), 2);
    // An entry starts out included. Clearing the flag keeps it in the plan, but apply() passes
    // over it.
    plan[1].included = false;
    QStringList announced;
    // The callback receives the paths about to be written. A failed QCOMPARE inside it returns
    // from the lambda alone, so the rest of the test still runs.
    const ULNotebookReplace::Outcome outcome =
        ULNotebookReplace::apply(plan, m_dir->path(), [&](const QStringList &paths) {
            // Called before anything is written: the history sees the old texts.
            QCOMPARE(read(one), u"Yann.\n"_qs);
            announced = paths;
        });
    QVERIFY(outcome.succeeded());
    // The page left out is not announced either, so the callback never hears of a page that stays
    // as it is.
    QCOMPARE(announced, QStringList{one});
    QCOMPARE(read(one), u"Erwan.\n"_qs);
    QCOMPARE(read(two), u"YANN !\n"_qs);
    QCOMPARE(outcome.written.size(), 1);
}

void tst_NotebookReplace::unwritablePageIsNamedAndTheOthersSaved()
{
    const QString one = write(u"Livre/01 - Un.md"_qs, u"Yann.\n"_qs);
    const QString locked = write(u"Livre/02 - Verrou.md"_qs, u"Yann.\n"_qs);
    const QString three = write(u"Livre/03 - Trois.md"_qs, u"Yann.\n"_qs);
    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::plan(pages(), u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs);
    // Locked after planning, so the plan still has three entries and the refusal comes while
    // applying. The page in the middle is the one that fails, which shows that apply() carries on
    // after it.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner));
    const ULNotebookReplace::Outcome outcome = ULNotebookReplace::apply(plan, m_dir->path());
    // Restored before the checks, because a failing one leaves the function at once and the page
    // would stay read-only.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);

    QCOMPARE(outcome.failures.size(), 1);
    QCOMPARE(outcome.failures.first().path, locked);
    QVERIFY(ULNotebookReplace::describeFailures(outcome.failures).contains(u"Verrou"_qs));
    QCOMPARE(read(locked), u"Yann.\n"_qs);
    QCOMPARE(read(one), u"Erwan.\n"_qs);
    QCOMPARE(read(three), u"Erwan.\n"_qs);
    QCOMPARE(outcome.written.size(), 2);
    // No temporary left beside the pages.
    QCOMPARE(entries(m_dir->path() + u"/Livre"_qs),
             (QStringList{u"01 - Un.md"_qs, u"02 - Verrou.md"_qs, u"03 - Trois.md"_qs}));
}

void tst_NotebookReplace::pageChangedSincePlanIsLeftAlone()
{
    const QString one = write(u"Livre/01 - Un.md"_qs, u"Yann.\n"_qs);
    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::plan(pages(), u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs);
    // The new text still contains Yann, so a match alone is not enough to write: the plan was made
    // from other text, and applying it would lose the added sentence.
    write(u"Livre/01 - Un.md"_qs, u"Yann, et une phrase de plus.\n"_qs);
    const ULNotebookReplace::Outcome outcome = ULNotebookReplace::apply(plan, m_dir->path());
    QCOMPARE(outcome.failures.size(), 1);
    // The code is a plain int because it also carries the system's error numbers, hence the cast.
    QCOMPARE(outcome.failures.first().error.code, int(ULErrorCode::ChangedSinceRead));
    QCOMPARE(read(one), u"Yann, et une phrase de plus.\n"_qs);
}

void tst_NotebookReplace::undoPutsEveryPageBack()
{
    const QString crlf = u"---\r\ntype: chapitre\r\n---\r\n\r\nYann.\r\n"_qs;
    const QString one = write(u"Livre/01 - Un.md"_qs, crlf);
    const QString two = write(u"Notes/Idées.md"_qs, u"Yann ? YANN.\n"_qs);
    // Kept as raw bytes: newText has plain \n line ends, so undoing has to bring back the \r\n as
    // well as the words.
    const QByteArray before = readBytes(one);
    const ULNotebookReplace::Outcome replaced = ULNotebookReplace::apply(
        ULNotebookReplace::plan(pages(), u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs), m_dir->path());
    QCOMPARE(replaced.written.size(), 2);
    QCOMPARE(read(two), u"Erwan ? ERWAN.\n"_qs);

    // undo() works from what apply() reports as written, so that outcome has to be kept for as
    // long as undoing is offered.
    const ULNotebookReplace::Outcome undone =
        ULNotebookReplace::undo(replaced.written, m_dir->path());
    QVERIFY(undone.succeeded());
    QCOMPARE(readBytes(one), before);
    QCOMPARE(read(two), u"Yann ? YANN.\n"_qs);
}

void tst_NotebookReplace::undoLeavesALaterEditAlone()
{
    const QString one = write(u"Livre/01 - Un.md"_qs, u"Yann.\n"_qs);
    const QString two = write(u"Livre/02 - Deux.md"_qs, u"Yann.\n"_qs);
    const ULNotebookReplace::Outcome replaced = ULNotebookReplace::apply(
        ULNotebookReplace::plan(pages(), u"yann"_qs, u"Erwan"_qs, {}, u"fr"_qs), m_dir->path());
    // An edit made after the replacement. Undoing this page would throw it away, so the page is
    // reported as a failure while the other one is still put back.
    write(u"Livre/02 - Deux.md"_qs, u"Erwan, écrit depuis.\n"_qs);
    const ULNotebookReplace::Outcome undone =
        ULNotebookReplace::undo(replaced.written, m_dir->path());
    QCOMPARE(undone.failures.size(), 1);
    QCOMPARE(undone.failures.first().path, two);
    QCOMPARE(read(one), u"Yann.\n"_qs);
    QCOMPARE(read(two), u"Erwan, écrit depuis.\n"_qs);
}

void tst_NotebookReplace::renameTagEverywhere()
{
    // The tag is written le Phare and the request le phare, so case is ignored. The same words in
    // the text have to survive.
    const QString one =
        write(u"Livre/01 - Un.md"_qs, u"---\ntype: chapitre\ntags: Ouessant, le Phare\n---\n\n"
                                      u"Le phare d’Ouessant.\n"_qs);
    const QString two = write(u"Lieux/Phare.md"_qs, u"---\ntags: le phare\n---\n\nTexte.\n"_qs);
    // The new name already on the page: the two become one.
    const QString three =
        write(u"Notes/N.md"_qs, u"---\ntags: Le Phare, Phare du Créac’h\n---\n\nNote.\n"_qs);
    // Covers two near misses: a tag that merely resembles the old name, and the old name in the
    // text but not among the tags.
    const QString untouched =
        write(u"Notes/Autre.md"_qs, u"---\ntags: Phares\n---\n\nle phare\n"_qs);
    const QByteArray untouchedBytes = readBytes(untouched);

    const QList<ULNotebookReplace::PlanEntry> plan =
        ULNotebookReplace::tagRenamePlan(pages(), u"le phare"_qs, u"Phare du Créac’h"_qs);
    QCOMPARE(plan.size(), 3);
    const ULNotebookReplace::Outcome outcome = ULNotebookReplace::apply(plan, m_dir->path());
    QVERIFY(outcome.succeeded());
    // The new name takes the place of the old one in the list, and the other tag and the type
    // field stay as they were.
    QCOMPARE(read(one), u"---\ntype: chapitre\ntags: Ouessant, Phare du Créac’h\n---\n\n"
                        u"Le phare d’Ouessant.\n"_qs);
    QCOMPARE(read(two), u"---\ntags: Phare du Créac’h\n---\n\nTexte.\n"_qs);
    // Read back through the parser, so the check is on the resulting tags and not on how the line
    // is laid out. A plain substitution would have listed the new name twice.
    QCOMPARE(ULProjectItem::tagsFromString(
                 ULFrontMatter::fieldsFromString(read(three)).value(u"tags"_qs)),
             QStringList{u"Phare du Créac’h"_qs});
    QCOMPARE(readBytes(untouched), untouchedBytes);

    QVERIFY(ULNotebookReplace::tagRenamePlan(pages(), u"le phare"_qs, u"  "_qs).isEmpty());
}

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_NotebookReplace)
#include "tst_notebookreplace.moc"
