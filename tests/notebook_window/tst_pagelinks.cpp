// The "[[Title]]" links followed from the editor: the page of that title opened, or offered and
// made in the section chosen; and the notebook's own names never marked as misspelt.
#include "ULPageLinks.h"
#include "ULSpellChecker.h"
#include "ULSpellingUnderliner.h"
#include "WindowTestSupport.h"

using namespace WindowTest;

// Every test opens a window on its own Fixture and emits the editor's pageLinkActivated by hand,
// so what is tried is the controller's answer to the signal; no "[[...]]" is typed or clicked
// here.
class tst_PageLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void linkOpensThePageOfItsTitle_data();
    void linkOpensThePageOfItsTitle();
    void missingPageIsOfferedInASection_data();
    void missingPageIsOfferedInASection();
    void pageBroughtMeanwhileIsOpenedNotOverwritten();
    void notebookNamesAreNotMisspelt();
};

void tst_PageLinks::linkOpensThePageOfItsTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::newRow("as written") << "Yann"
                                << "Personnages/Yann.md";
    QTest::newRow("another case") << "le PHARE"
                                  << "Lieux/Le phare.md";
    // The title differs from the file name by its accent, its capital and the missing "10 - ", so
    // the order number in front of a chapter must not count as part of its title.
    QTest::newRow("without its accent, a chapter") << "epilogue"
                                                   << "Livre/10 - Épilogue.md";
    // Two spaces lead, three stand before "Le" and one trails: the ends are trimmed and the run
    // inside counts as one space.
    QTest::newRow("spaces around and inside") << "  Anne   Le Bihan "
                                              << "Personnages/Anne Le Bihan.md";
}

void tst_PageLinks::linkOpensThePageOfItsTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    AlertRecorder alerts;
    Fixture f;
    ULProjectWindowController *controller = f.open();
    emit controller->editorView()->pageLinkActivated(title);
    QVERIFY(controller->pageEditor()->currentItem());
    QCOMPARE(controller->pageEditor()->currentItem()->filePath(), f.path(file));
    QCOMPARE(alerts.shown.size(), 0);
}

void tst_PageLinks::missingPageIsOfferedInASection_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("created");
    QTest::newRow("a character") << int(ULAlert::FirstButton) << "Personnages/Marc Dupont.md";
    QTest::newRow("a place") << int(ULAlert::SecondButton) << "Lieux/Marc Dupont.md";
    QTest::newRow("a note") << int(ULAlert::ThirdButton) << "Notes/Marc Dupont.md";
    // One past the third button is the last of the four the alert is checked to have; the empty
    // path means that no file may be made.
    QTest::newRow("cancelled") << int(ULAlert::ThirdButton + 1) << "";
}

void tst_PageLinks::missingPageIsOfferedInASection()
{
    QFETCH(int, answer);
    QFETCH(QString, created);
    AlertRecorder alerts;
    // Set before the link is activated, because the question is put and answered while the signal
    // is being emitted: the checks below run without waiting.
    alerts.answers = {answer};
    Fixture f;
    ULProjectWindowController *controller = f.open();
    emit controller->editorView()->pageLinkActivated(QStringLiteral("Marc Dupont"));
    QCOMPARE(alerts.shown.size(), 1);
    QVERIFY(alerts.shown.first().message.contains(QStringLiteral("« Marc Dupont »")));
    QCOMPARE(alerts.shown.first().buttons.size(), 4);
    for (const QString &section : {u"Personnages"_qs, u"Lieux"_qs, u"Notes"_qs}) {
        const QString path = f.path(section + QStringLiteral("/Marc Dupont.md"));
        // The file must exist in the chosen section and in no other. For the cancelled row, the
        // empty path equals none of the three, so all must be absent.
        QCOMPARE(QFileInfo::exists(path), path == f.path(created));
    }
    if (created.isEmpty())
        return;
    QVERIFY(controller->pageEditor()->currentItem());
    QCOMPARE(controller->pageEditor()->currentItem()->filePath(), f.path(created));
    QCOMPARE(controller->pageEditor()->currentItem()->title(), QStringLiteral("Marc Dupont"));
    // The new page is a page of the notebook like another: its link now opens it.
    emit controller->editorView()->pageLinkActivated(QStringLiteral("Yann"));
    // "Yann" was opened just before so that this link has to change the page; otherwise the check
    // would pass on the page left open. The count of alerts staying at 1 shows the new title was
    // found, whatever its case.
    emit controller->editorView()->pageLinkActivated(QStringLiteral("marc dupont"));
    QCOMPARE(controller->pageEditor()->currentItem()->filePath(), f.path(created));
    QCOMPARE(alerts.shown.size(), 1);
}

// A sync tool brings the page while the writer is asked: that page opens, as it is.
void tst_PageLinks::pageBroughtMeanwhileIsOpenedNotOverwritten()
{
    Fixture f;
    ULProjectWindowController *controller = f.open();
    const QString brought = f.path(QStringLiteral("Lieux/Marc Dupont.md"));
    int asked = 0;
    // The file is written inside the runner, after the link found no page and before the answer is
    // acted on. The answer is the button for "Personnages" while the file lands in "Lieux", so the
    // title has to be looked for again in the whole notebook, not just at the chosen path.
    ULAlert::setRunner([&](const ULAlert &, QWidget *) {
        ++asked;
        writeBytes(brought, "Déjà écrit ailleurs.\n");
        return int(ULAlert::FirstButton);
    });
    emit controller->editorView()->pageLinkActivated(QStringLiteral("Marc Dupont"));
    // Reset ahead of the checks: a failing QCOMPARE leaves the function at once, and the runner
    // holds references to locals that would be gone.
    ULAlert::setRunner(nullptr);
    QCOMPARE(asked, 1);
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("Personnages/Marc Dupont.md"))));
    QVERIFY(controller->pageEditor()->currentItem());
    QCOMPARE(controller->pageEditor()->currentItem()->filePath(), brought);
    QCOMPARE(readBytes(brought), QByteArray("Déjà écrit ailleurs.\n"));
}

void tst_PageLinks::notebookNamesAreNotMisspelt()
{
    if (!ULSpellChecker::forLanguage(QStringLiteral("fr"))->isAvailable())
        QSKIP("no French dictionary (hunspell-fr) on this machine");
    AlertRecorder alerts;
    Fixture f;
    ULProjectWindowController *controller = f.open();
    ULSpellingUnderliner *spelling = controller->editorView()->textView()->spelling();
    // "Bihan" standing alone tests that each word of a title is accepted, not just the whole
    // title. "zqxwvk" must stay underlined to the end, which proves that the check did run.
    const QString text =
        QStringLiteral("Anne Le Bihan quitte Lampaul pour Ouessant. Bihan zqxwvk. Vinnec.");
    controller->editorView()->setText(text, QUrl());
    spelling->checkNow();
    // Ranges are turned back into words through the same text given to the editor, so both must
    // stay identical. Each call reads the underliner's state at that moment.
    const auto underlined = [&] {
        QStringList words;
        for (const ULTextRange &range : spelling->underlinedWords())
            words.append(text.mid(range.location, range.length));
        return words;
    };
    // The names of its pages and of the notebook itself are its own words.
    QCOMPARE(underlined(), QStringList({u"zqxwvk"_qs, u"Vinnec"_qs}));

    // A page made afterwards brings its name with it, in lower case as written.
    alerts.answers = {int(ULAlert::FirstButton)};
    emit controller->editorView()->pageLinkActivated(QStringLiteral("Paol vinnec"));
    // The title was written with "vinnec", yet the capitalised form must be known too, since that
    // is how the text has it.
    QVERIFY(spelling->ownWords().contains(QStringLiteral("Vinnec")));
    QVERIFY(spelling->ownWords().contains(QStringLiteral("vinnec")));
    // Making the page also opened it in the editor, so the text has to be put back before it is
    // checked again.
    controller->editorView()->setText(text, QUrl());
    spelling->checkNow();
    QCOMPARE(underlined(), QStringList({u"zqxwvk"_qs}));
}

QTEST_MAIN(tst_PageLinks)
#include "tst_pagelinks.moc"
