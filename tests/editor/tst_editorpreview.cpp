/*
 * Drives a whole editor view with its live preview and checks what the page in the preview ends up
 * holding, once for each engine. A case gives text to the editor, waits for the load or update
 * signals, then reads the page back through a probe that answers alike for both engines. init()
 * writes the engine of the round into the preferences before the case creates its editor, and
 * probe() makes the matching probe at first use. Loads and updates arrive later, through the event
 * loop, so a check that something happened waits for it, and a check that nothing happened lets
 * some time pass first. cleanup() puts back what outlives a case: the appearance, the opened
 * addresses and the probe.
 */
#include "EditorTestSupport.h"
#include "PreviewProbe.h"
#include "ULMarkdown.h"
#include "ULPreview.h"
#include "ULPreviewEngine.h"
#include "ULTheme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>

class TestEditorPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void firstLoadShowsThePage();
    void typingUpdatesInPlaceAfterAPause();
    void missingContentElementReloads();
    void hiddenThenShownUpdatesOnce();
    void newPageReloadsAndResolvesAgainstItsFolder();
    void documentsOverTwoMegabytesPreview();
    void linkClicksFollowThePolicy_data();
    void linkClicksFollowThePolicy();
    void pageLinkClickAsksForThePage();
    void pageScriptsNeverRun_data();
    void pageScriptsNeverRun();
    void imageWithBracketsInItsNameShows();
    void shortTextKeepsThePreviewAtTheTop();
    void previewStartsOnlyWhenShown();
    void deepQuotesShow();
    void wordsNeverOverlapNorFollowALeadingSpace_data();
    void wordsNeverOverlapNorFollowALeadingSpace();
    void appearanceReloadsInItsColours();
    void appearanceChangedWhileHiddenShowsOnReturn();

private:
    // The probe of the editor's preview, for the engine of this round.
    PreviewProbe &probe(ULEditorView *editor);

    // Addresses the editor asked to open outside the preview, noted by the opener that
    // initTestCase() installs. Emptied after each case, so that a size of 0 or 1 speaks of the
    // clicks of that case alone.
    QList<QUrl> m_opened;
    std::unique_ptr<PreviewProbe> m_probe;
    // Only compared with the editor asked about, never followed. An address can come back for a
    // later editor, so cleanup() clears this together with the probe.
    ULEditorView *m_probedEditor = nullptr;
};

// Every case runs once with each engine.
void TestEditorPreview::initTestCase_data()
{
    // A column of the class-wide table: Qt Test goes through a test function and its own rows once
    // per row added here, and QFETCH_GLOBAL reads the value in init() and probe().
    QTest::addColumn<QString>("engine");
    // UL_TEST_PREVIEW_ENGINE runs one engine alone; by default both run.
    const QByteArray only = qgetenv("UL_TEST_PREVIEW_ENGINE");
    // An unset variable reads as an empty array, so unset and empty both leave the two rows in.
    // Set to "light", it drops the "web" row and each case runs once.
    for (const char *engine : {"web", "light"}) {
        if (only.isEmpty() || only == engine)
            QTest::newRow(engine) << QString::fromLatin1(engine);
    }
}

void TestEditorPreview::init()
{
    // A skip in init() passes over the case for this row only, so a build without the web engine
    // still runs the light rows.
    QFETCH_GLOBAL(QString, engine);
    if (engine == QLatin1String("web") && !ULPreviewEngine::isWebEngineBuilt())
        QSKIP("built without the web engine");
    // Has to be stored before the body of the case runs, since the case creates the editor, and
    // the editor its preview, from there on.
    ULPreferences::setValue(QLatin1String(ULPreviewEngine::PreferenceKey), engine);
}

// Calls about the same editor share one probe, so a mark set through it can be looked for later.
// The reference holds until cleanup(), or until a call with another editor replaces the probe.
PreviewProbe &TestEditorPreview::probe(ULEditorView *editor)
{
    QFETCH_GLOBAL(QString, engine);
    if (!m_probe || m_probedEditor != editor) {
        m_probe = PreviewProbe::make(engine, editor);
        m_probedEditor = editor;
    }
    return *m_probe;
}

void TestEditorPreview::initTestCase()
{
    // The expected texts, such as "1 mot", and the language of the page depend on this, whatever
    // the machine is set to.
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    // The opener is shared by all editors, so one call serves every case. Clicked addresses land
    // in the list instead of starting a browser or a mail program during the run.
    ULEditorView::setURLOpener([this](const QUrl &url) { m_opened.append(url); });
}

void TestEditorPreview::cleanup()
{
    // The appearance belongs to the whole process. Qt Test calls cleanup() after a failed case
    // too, so one that stops in the dark appearance does not pass it on to the next.
    ULTheme::setAppearance(ULTheme::Appearance::Light);
    m_opened.clear();
    m_probe.reset();
    m_probedEditor = nullptr;
}

void TestEditorPreview::firstLoadShowsThePage()
{
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    // Created shown, the preview loads the empty-page placeholder at once.
    QVERIFY(editor->preview());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);
    QVERIFY(probe(editor).contentHTML().contains(QStringLiteral("class=\"vide\"")));

    // Made once the placeholder has loaded, so that a count of 1 is the load of the document
    // alone.
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    editor->setText(QStringLiteral("# Titre\n\n> cite\n\n* * *\n"), QUrl());
    // Checked before the event loop turns again: setText() itself drops the loaded state. This is
    // what lets the other cases wait for isPreviewLoaded() right after setText() without being
    // answered by the page before.
    QVERIFY(!editor->isPreviewLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 20000);
    const QString html = probe(editor).contentHTML();
    QVERIFY2(html.contains(QStringLiteral("<h1>Titre</h1>")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("<blockquote>")));
    QVERIFY(html.contains(QStringLiteral("<hr>")));
    QCOMPARE(probe(editor).language(), QStringLiteral("fr"));
}

void TestEditorPreview::typingUpdatesInPlaceAfterAPause()
{
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    editor->setText(QStringLiteral("Début"), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);
    // A mark left in the page survives an in-place update and is lost by a reload.
    probe(editor).markDocument();
    // The placeholder's load may or may not have finished before setText() replaced it, so the
    // later check compares with this number rather than with a fixed 1.
    const int loadsBefore = int(loads.count());

    QSignalSpy updates(editor, &ULEditorView::previewDidUpdate);
    // Counts edits, not words. It shows that the keys reached the text; without that, the absence
    // of updates below would prove nothing.
    QSignalSpy words(editor, &ULEditorView::textDidChange);
    ULPageTextView *view = editor->textView();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    // Eleven key presses, for which a single update is expected: the pause is counted again from
    // each key.
    QTest::keyClicks(view, QStringLiteral(" et **fin**"));
    QVERIFY(words.count() > 0);
    // Nothing is converted while the typing goes on.
    QCOMPARE(updates.count(), 0);
    // The text already holds three words by now. The label keeps the count of "Début" because it
    // waits for the same kind of pause as the preview.
    QCOMPARE(editor->wordCountLabel()->text(), QStringLiteral("1 mot"));
    QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 1, 10000);
    QCOMPARE(loads.count(), loadsBefore);
    // The whole markup is compared, final line feed included, so both probes must give the content
    // in the same form.
    QCOMPARE(probe(editor).contentHTML(),
             QStringLiteral("<p>Début et <strong>fin</strong></p>\n"));
    QVERIFY(probe(editor).documentIsMarked());
    QCOMPARE(editor->wordCountLabel()->text(), QStringLiteral("3 mots"));
}

void TestEditorPreview::missingContentElementReloads()
{
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    editor->setText(QStringLiteral("un"), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);
    // An update in place writes into this element. With it gone the replacement cannot succeed,
    // and the editor has to fall back on loading the whole document.
    probe(editor).removeContentElement();

    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    QSignalSpy updates(editor, &ULEditorView::previewDidUpdate);
    editor->textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->textView(), QStringLiteral(" deux"));
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 20000);
    // The failed attempt is not announced as an update: those who listen see one load and nothing
    // else.
    QCOMPARE(updates.count(), 0);
    QCOMPARE(probe(editor).contentHTML(), QStringLiteral("<p>un deux</p>\n"));
}

void TestEditorPreview::hiddenThenShownUpdatesOnce()
{
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    editor->setText(QStringLiteral("avant"), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);

    editor->togglePreview();
    QVERIFY(!editor->isPreviewVisible());
    QVERIFY(!editor->previewPane()->isVisible());
    QVERIFY(!editor->previewButton()->isChecked());
    // The choice is stored as soon as the preview is toggled, not when the editor closes.
    QCOMPARE(ULPreferences::value(QLatin1String(ULEditorView::PreviewVisibleKey)).toBool(), false);
    // With the preview hidden the text takes the full width, and nothing is kept back for the
    // divider.
    QCOMPARE(editor->textPane()->width(), editor->splitView()->width());

    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    QSignalSpy updates(editor, &ULEditorView::previewDidUpdate);
    editor->textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->textView(), QStringLiteral(" encore"));
    // Waits past the pause after which an update would be due, plus a margin, with the event loop
    // running. A shorter wait would pass even if the hidden preview were still being updated.
    QTest::qWait(ULEditorView::PreviewDelay + 300);
    // The two counts are added because a refresh could come as an update or as a load, and neither
    // may happen here.
    QCOMPARE(updates.count() + loads.count(), 0);
    // The word count does not wait for the preview.
    QCOMPARE(editor->wordCountLabel()->text(), QStringLiteral("2 mots"));

    editor->previewButton()->click();
    QVERIFY(editor->isPreviewVisible());
    QCOMPARE(ULPreferences::value(QLatin1String(ULEditorView::PreviewVisibleKey)).toBool(), true);
    // This wait ends at the first refresh. The next one leaves time for a second, so that showing
    // the preview and the edit made while it was hidden cannot each cause their own.
    QTRY_COMPARE_WITH_TIMEOUT(updates.count() + loads.count(), 1, 10000);
    QTest::qWait(ULEditorView::PreviewDelay + 200);
    QCOMPARE(updates.count() + loads.count(), 1);
    QCOMPARE(probe(editor).contentHTML(), QStringLiteral("<p>avant encore</p>\n"));
    // The divider comes back in the middle.
    const QList<int> sizes = editor->splitView()->sizes();
    // Half of the whole width, rounded down, with the divider taken from the right pane: 1000 wide
    // gives 500 on the left, 1 for the divider and 499 on the right.
    QCOMPARE(sizes.at(0), editor->splitView()->width() / 2);
}

void TestEditorPreview::newPageReloadsAndResolvesAgainstItsFolder()
{
    QTemporaryDir folder;
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    editor->setText(QStringLiteral("a"), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);

    // The picture is there: a missing one shows its text in a frame instead.
    QFile picture(folder.path() + QStringLiteral("/carte.png"));
    // An empty file is enough, since the case reads the picture's address and not its pixels.
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.close();
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    editor->setText(QStringLiteral("![carte](carte.png) [plan](plan.md)"),
                    QUrl::fromLocalFile(folder.path()));
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 20000);
    // Relative addresses replace what follows the last slash of the base. From "/tmp/x" the
    // picture would be sought at "/tmp/carte.png", from "/tmp/x/" at "/tmp/x/carte.png". setText()
    // receives the folder without the slash, so the editor has to add it.
    const QString base = QUrl::fromLocalFile(folder.path() + QLatin1Char('/')).toString();
    QCOMPARE(probe(editor).imageSource(), base + QStringLiteral("carte.png"));
    QCOMPARE(probe(editor).linkAddress(), base + QStringLiteral("plan.md"));
}

void TestEditorPreview::documentsOverTwoMegabytesPreview()
{
    QString big;
    const QString paragraph = QStringLiteral("Une phrase assez longue, répétée, pour grossir la "
                                             "page au-delà de ce qu'une adresse peut porter.\n\n");
    // Measured in UTF-8, where an accented letter takes two bytes, and only once: converting the
    // growing text at each turn of the loop would be slow.
    const qsizetype paragraphBytes = paragraph.toUtf8().size();
    for (qsizetype bytes = 0; bytes < 3 * 1024 * 1024; bytes += paragraphBytes)
        big += paragraph;
    big += QStringLiteral("Dernière ligne.");
    QVERIFY(big.toUtf8().size() > 2 * 1024 * 1024);

    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    editor->setText(big, QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1 && editor->isPreviewLoaded(), 30000);
    QVERIFY(probe(editor).lastBlockText().contains(QStringLiteral("Dernière ligne.")));
    // Each repeated paragraph ends with one blank line and the last line has none, hence the one
    // more: three repeats would give three separators and four paragraphs.
    QCOMPARE(probe(editor).paragraphCount(), big.count(QStringLiteral("\n\n")) + 1);
    // The style sheet came with it.
    QCOMPARE(probe(editor).pageBackground(), QColor(250, 246, 234));
}

void TestEditorPreview::linkClicksFollowThePolicy_data()
{
    QTest::addColumn<QString>("target");
    // Whether the page shows a link at all, and whether a click on it opens the address.
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("opened");
    QTest::newRow("secure web address") << "https://example.org/a" << true << true;
    QTest::newRow("web address") << "http://example.org/" << true << true;
    QTest::newRow("mail address") << "mailto:marie@example.org" << true << true;
    QTest::newRow("file address") << "file:///etc/passwd" << false << false;
    // Shown as a link, since the address is harmless in itself, but a click on it neither opens
    // anything outside nor moves the preview.
    QTest::newRow("relative page") << "plan.md" << true << false;
    // The scheme has to be compared whole. A test that the address begins with "http" would let
    // this one through.
    QTest::newRow("scheme that only begins with http") << "httpx://example.org/" << false << false;
    QTest::newRow("script") << "javascript:void(0)" << false << false;
    // Each of these would wipe the page if it ran.
    QTest::newRow("script that rewrites the page")
        << "javascript:document.body.textContent='ran'" << false << false;
    QTest::newRow("script, mixed case")
        << "JavaScript:document.body.textContent='ran'" << false << false;
    // The reference stands for the letter j and is resolved when the address is read, so the
    // policy has to judge the resolved address and not the text as typed.
    QTest::newRow("script behind a character reference")
        << "&#106;avascript:document.body.textContent='ran'" << false << false;
}

void TestEditorPreview::linkClicksFollowThePolicy()
{
    QFETCH(QString, target);
    QFETCH(bool, linked);
    QFETCH(bool, opened);
    QTemporaryDir folder;
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    // "[[Yann]]" becomes a span, not an "a" element, so the search for "<a " below speaks of the
    // tested address alone.
    editor->setText(QStringLiteral("[le lien](%1) et [[Yann]]").arg(target),
                    QUrl::fromLocalFile(folder.path()));
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1 && editor->isPreviewLoaded(), 20000);
    const int loadsBefore = int(loads.count());
    const QString html = probe(editor).contentHTML();
    QVERIFY2(html.contains(QStringLiteral("<a ")) == linked, qPrintable(html));

    // A real click, at the link's place in the view, or where its text shows.
    const QPoint point =
        probe(editor).elementPoint(linked ? QStringLiteral("a") : QStringLiteral("#contenu p"));
    // Where nothing should open, the case would also pass if no click took place, so a real place
    // to click is required first.
    QVERIFY(point.x() >= 0);
    QTest::mouseClick(probe(editor).clickTarget(), Qt::LeftButton, {}, point);
    // A fixed wait, because many rows expect nothing to happen and there is no signal to wait for.
    QTest::qWait(800);

    QCOMPARE(m_opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(m_opened.first(), QUrl(target));
    // The preview never navigates away, and nothing rewrote it.
    QCOMPARE(loads.count(), loadsBefore);
    QVERIFY(probe(editor).contentHTML().contains(QStringLiteral("le lien")));
    QVERIFY(
        probe(editor).contentHTML().contains(QStringLiteral("<span class=\"lien\">Yann</span>")));
}

// "[[Title]]" shows as a link, and a click on it asks for the page: nothing is opened outside,
// the preview stays where it is.
void TestEditorPreview::pageLinkClickAsksForThePage()
{
    QTemporaryDir folder;
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    QSignalSpy pages(editor, &ULEditorView::pageLinkActivated);
    editor->setText(QStringLiteral("Il vit avec [[Marc Dupont]] et **rien** d'autre"),
                    QUrl::fromLocalFile(folder.path()));
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1 && editor->isPreviewLoaded(), 20000);
    const int loadsBefore = int(loads.count());

    // A click on ordinary bold text comes first: it shows that the signal answers to the link and
    // not to just any click in the page.
    QTest::mouseClick(probe(editor).clickTarget(), Qt::LeftButton, {},
                      probe(editor).elementPoint(QStringLiteral("strong")));
    QTest::qWait(300);
    QCOMPARE(pages.count(), 0);
    const QPoint point = probe(editor).elementPoint(QStringLiteral(".lien"));
    QVERIFY(point.x() >= 0);
    QTest::mouseClick(probe(editor).clickTarget(), Qt::LeftButton, {}, point);
    QTRY_COMPARE_WITH_TIMEOUT(pages.count(), 1, 5000);
    // The signal carries the title alone, without its brackets.
    QCOMPARE(pages.first().first().toString(), QStringLiteral("Marc Dupont"));
    QVERIFY(m_opened.isEmpty());
    QTest::qWait(300);
    QCOMPARE(loads.count(), loadsBefore);
    QVERIFY(probe(editor).contentHTML().contains(QStringLiteral("Marc Dupont")));
}

void TestEditorPreview::pageScriptsNeverRun_data()
{
    QTest::addColumn<QString>("href");
    QTest::newRow("script link") << "javascript:%1";
    QTest::newRow("script link, mixed case") << "JaVaScRiPt:%1";
    // Blanks at the start of an address are dropped when it is parsed, so a check of the first
    // characters alone would miss the scheme.
    QTest::newRow("script link after blanks") << " \t javascript:%1";
    QTest::newRow("script link behind a reference") << "&#106;avascript:%1";
    // The reference is a tab, and browsers remove tabs inside an address while parsing it. What is
    // left reads "javascript:".
    QTest::newRow("script link with a tab inside") << "java&#9;script:%1";
}

// Whatever a document in the preview holds, as someone else's file might: no script of its own
// runs, neither at load nor on a click, and the editor's own calls still do.
void TestEditorPreview::pageScriptsNeverRun()
{
    QFETCH(QString, href);
    QTemporaryDir folder;
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    editor->setText(QStringLiteral("a"), QUrl::fromLocalFile(folder.path()));
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);

    // Each script would leave its name as the whole content.
    const QString write = QStringLiteral("document.getElementById('contenu').textContent='%1'");
    // Three ways to start a script: a click on the link, a script element, and the error of a
    // picture that does not exist. The three texts are put in by one arg() call, so what is
    // inserted is not searched again for place markers. In the first row the link reads
    // "javascript:document.getElementById('contenu').textContent='clic'".
    const QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                       "<div id=\"contenu\"><p><a href=\"%1\">le lien</a></p></div>"
                       "<script>%2</script>"
                       "<img src=\"absente.png\" onerror=\"%3\"></body></html>")
            .arg(href.arg(write.arg(QStringLiteral("clic"))), write.arg(QStringLiteral("script")),
                 write.arg(QStringLiteral("erreur")));
    // The document goes straight to the preview, past the Markdown conversion that refuses such
    // links. What is tested is thus the engine's own refusal to run scripts.
    QSignalSpy loaded(editor->preview(), &ULPreview::loadFinished);
    editor->preview()->loadDocument(html, QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));
    QVERIFY(loaded.wait(20000));
    QTest::qWait(300);
    QString content = probe(editor).contentHTML();
    // Had a script run, the content would be the bare word "clic", "script" or "erreur", and the
    // link's markup would be gone.
    QVERIFY2(content.contains(QStringLiteral(">le lien</a>")), qPrintable(content));

    const QPoint point = probe(editor).linkPoint();
    QVERIFY(point.x() >= 0);
    QTest::mouseClick(probe(editor).clickTarget(), Qt::LeftButton, {}, point);
    QTest::qWait(800);
    content = probe(editor).contentHTML();
    QVERIFY2(content.contains(QStringLiteral(">le lien</a>")), qPrintable(content));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(loaded.count(), 1);
}

void TestEditorPreview::imageWithBracketsInItsNameShows()
{
    QTemporaryDir folder;
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder.filePath(QStringLiteral("plan[v2].png"))));
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    editor->setText(QStringLiteral("![Plan](plan[v2].png)"), QUrl::fromLocalFile(folder.path()));
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1 && editor->isPreviewLoaded(), 20000);
    // Compared as a file path: brackets may be written as they are or percent-encoded in the
    // address, and both mean the same file.
    QCOMPARE(QUrl(probe(editor).imageSource()).toLocalFile(),
             folder.filePath(QStringLiteral("plan[v2].png")));
    // The size of the picture itself, which shows that the file was found and decoded. It may come
    // in after the page has loaded, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(probe(editor).imageSize(), QSize(40, 30), 10000);
}

void TestEditorPreview::shortTextKeepsThePreviewAtTheTop()
{
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    QString longText;
    for (int i = 0; i < 400; ++i)
        longText += QStringLiteral("Ligne %1\n\n").arg(i);
    editor->setText(longText, QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);
    QScrollBar *bar = editor->textView()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Moving the text is what moves the preview: the case never scrolls the preview directly.
    bar->setValue(bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(probe(editor).scrollY() > 0, 10000);
    const double bottom = probe(editor).maximumScrollY();
    // Being within 2 of the bottom is enough, as the place is worked out from the scroll of the
    // text and can be rounded.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe(editor).scrollY() - bottom) < 2, 10000);

    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    editor->setText(QStringLiteral("court"), QUrl());
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 20000);
    // Both sides must start again at the top. A place kept from the long page would mean nothing
    // in a text of one word.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(probe(editor).scrollY(), 0.0);
}

void TestEditorPreview::previewStartsOnlyWhenShown()
{
    ShownEditor shown(false);
    shown.editor->setText(QStringLiteral("texte"), QUrl());
    // Null until the preview is first shown, so an editor used without it never pays for starting
    // an engine. The text set meanwhile is not lost: it is loaded once the preview appears.
    QVERIFY(!shown.editor->preview());
    shown.editor->setPreviewVisible(true);
    QVERIFY(shown.editor->preview());
    QTRY_VERIFY_WITH_TIMEOUT(shown.editor->isPreviewLoaded(), 20000);
    QCOMPARE(probe(shown.editor).contentHTML(), QStringLiteral("<p>texte</p>\n"));
}

void TestEditorPreview::wordsNeverOverlapNorFollowALeadingSpace_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<bool>("joined");
    QString spaced;
    // Eight repeats make the paragraph wrap several times, with the doubled spaces falling at
    // different places in the lines.
    for (int i = 0; i < 8; ++i)
        spaced += QStringLiteral("Le vent  tournait sur la lande  et Marie  regardait la mer. ");
    const QString broken =
        QStringLiteral("Oui.\nLe vent tournait sur la lande et Marie regardait la mer au loin.\n"
                       "Non.\nIl  revint.\nEt\npuis le soir tomba sur la lande de Pern.");
    const QString wrapped =
        QStringLiteral("Le bateau quitta le port de Brest un peu avant l'aube, quand la mer\n"
                       "hésitait encore entre le gris et le vert. Anne s'était assise à\n"
                       "l'arrière, près des cordages, le col relevé contre le vent *qui\n"
                       "montait* de l'ouest, et la côte s'effaçait lentement derrière eux.");
    QTest::newRow("two spaces before words that wrap") << spaced << false;
    QTest::newRow("hard breaks after one-word lines") << broken << false;
    // The same text serves twice and only setJoinsLines() differs. Its emphasis runs over a line
    // end, so the break also falls inside a styled stretch.
    QTest::newRow("a hard-wrapped paragraph, kept") << wrapped << false;
    QTest::newRow("a hard-wrapped paragraph, joined") << wrapped << true;
}

// In either engine, no word is drawn over another, and every line of a paragraph begins at its
// left edge: none begins with a space.
void TestEditorPreview::wordsNeverOverlapNorFollowALeadingSpace()
{
    QFETCH(QString, markdown);
    QFETCH(bool, joined);
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    // Set before the text, so that the text is converted under this choice from the start.
    editor->setJoinsLines(joined);
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    editor->setText(markdown, QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1, 20000);
    QList<QRect> words;
    // The boxes are read afresh at each try, because words may get their places only after the
    // load is announced.
    QTRY_VERIFY_WITH_TIMEOUT((words = probe(editor).wordBoxes()).size() > 20, 10000);
    // The texts hold plain paragraphs only, with no list or quote to indent, so the leftmost word
    // marks the edge at which every line must begin.
    int left = INT_MAX;
    for (const QRect &word : std::as_const(words))
        left = std::min(left, word.left());
    int top = INT_MIN;
    int lines = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Each box loses a pixel on every side, so that neighbours touching through rounding do
        // not count. Boxes covering 0 to 10 and 9 to 20 shrink to 1 to 9 and 10 to 19 and pass;
        // from 8 on, the second would fail.
        const QRect a = words.at(i).adjusted(1, 1, -1, -1);
        for (qsizetype j = i + 1; j < words.size(); ++j)
            QVERIFY2(!a.intersects(words.at(j).adjusted(1, 1, -1, -1)),
                     qPrintable(QStringLiteral("word %1 over word %2").arg(i).arg(j)));
        // A word lower than the one before begins a line.
        if (words.at(i).top() > top + 3) {
            ++lines;
            QVERIFY2(words.at(i).left() <= left + 2,
                     qPrintable(QStringLiteral("line %1 begins at %2, the paragraph at %3")
                                    .arg(lines)
                                    .arg(words.at(i).left())
                                    .arg(left)));
        }
        // Keeps the lowest top met so far. With the margin of 3 above, a word in another style
        // that sits slightly off its neighbours does not start a line of its own.
        top = std::max(top, words.at(i).top());
    }
    // Guards the loop itself: in a text that did not wrap, there would be no line beginnings worth
    // checking.
    QVERIFY(lines > 2);
}

void TestEditorPreview::deepQuotesShow()
{
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    // Thousands of markers nest only as deep as the converter allows, and the page still shows.
    editor->setText(QString(5000, u'>') + QStringLiteral(" profond\n\nfin"), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1 && editor->isPreviewLoaded(), 20000);
    const QString html = probe(editor).contentHTML();
    // The count is exact, so markers past the limit add no level, and those up to it are all kept.
    QCOMPARE(html.count(QStringLiteral("<blockquote>")), ULMarkdown::MaximumQuoteDepth);
    QVERIFY(html.contains(QStringLiteral("<p>fin</p>")));
}

// The preview's colours are its document's: a new appearance loads the same content again in
// the other style sheet, and the colour past the document's end follows too.
void TestEditorPreview::appearanceReloadsInItsColours()
{
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    editor->setText(QStringLiteral("# Nuit\n\nUne page."), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);
    const QString content = probe(editor).contentHTML();
    // Written out in numbers rather than taken from the theme, so that a change of the light paper
    // colour does not go unnoticed.
    QCOMPARE(probe(editor).pageBackground(), QColor(250, 246, 234));

    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    ULTheme::setAppearance(ULTheme::Appearance::Dark);
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 20000);
    QCOMPARE(probe(editor).pageBackground(), ULTheme::paperColor());
    // The colours live in the style sheet only: the content must be the same to the letter after
    // the reload.
    QCOMPARE(probe(editor).contentHTML(), content);

    ULTheme::setAppearance(ULTheme::Appearance::Light);
    // The spy goes on counting, so 2 means one further load for the way back.
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 2, 20000);
    QCOMPARE(probe(editor).pageBackground(), QColor(250, 246, 234));
}

void TestEditorPreview::appearanceChangedWhileHiddenShowsOnReturn()
{
    ShownEditor shown(true);
    ULEditorView *editor = shown.editor;
    editor->setText(QStringLiteral("Une page."), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isPreviewLoaded(), 20000);
    editor->setPreviewVisible(false);
    // Made after the preview is hidden, so that it counts only what the change of appearance and
    // the return cause.
    QSignalSpy loads(editor, &ULEditorView::previewDidLoad);
    ULTheme::setAppearance(ULTheme::Appearance::Dark);
    QTest::qWait(50);
    // Nothing is loaded for a preview no one sees.
    QCOMPARE(loads.count(), 0);
    // The text has not changed since the last load. The load must come from the appearance alone,
    // which the editor therefore has to remember while hidden.
    editor->setPreviewVisible(true);
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 20000);
    QCOMPARE(probe(editor).pageBackground(), ULTheme::paperColor());
}

// The class is declared in this source, so the output of moc has to be included after it for its
// meta-object to be built.
UL_EDITOR_TEST_MAIN(TestEditorPreview)
#include "tst_editorpreview.moc"
