/*
 * Drives a real ULLiteView on screen and checks its layout, drawing, mouse handling, selection and
 * copying. A test turns markdown into HTML with ULMarkdown, loads the page into a ShownView, then
 * reads the result back through ULLiteInspector (rectangles, heights, counters), grabPage (pixels)
 * or textRuns (words with their rectangles). Layout is done group by group, and setDocument or a
 * resize can leave groups waiting. Tests that compare whole heights therefore finish or await the
 * layout first, while tests of the incremental work read the counters before that. Several tests
 * load a second view as the reference that the first must match.
 */
#include "EditorTestSupport.h"
#include "ULLiteInspector.h"
#include "ULLiteView.h"
#include "ULMarkdown.h"
#include "ULPreviewEngine.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <climits>

namespace {

// A page long enough to be laid out in many groups, with every kind of block.
QString longPage(int paragraphs)
{
    // The text depends on the count alone, so two calls with the same number give the same page,
    // and a test can edit one copy knowing that nothing else differs.
    QString markdown = QStringLiteral("# Titre\n\n");
    for (int i = 0; i < paragraphs; ++i) {
        // Integer division numbers the parts: paragraph 0 opens "Partie 1", 25 opens "Partie 2",
        // and 300 opens "Partie 13" (300 / 25 + 1).
        if (i % 25 == 0)
            markdown += QStringLiteral("## Partie %1\n\n").arg(i / 25 + 1);
        // The periods 9, 13 and 31 differ from one another and from 25, so the mix of blocks keeps
        // changing along the page. The first quote comes before paragraph 4, the first list before
        // paragraph 7 and the first rule before paragraph 30.
        if (i % 9 == 4)
            markdown += QStringLiteral("> Une citation, numéro %1.\n\n").arg(i);
        if (i % 13 == 7)
            markdown += QStringLiteral("- un\n- deux\n\n");
        if (i % 31 == 30)
            markdown += QStringLiteral("* * *\n\n");
        markdown += QStringLiteral("Le paragraphe %1 parle du vent, de la mer et de *Marie* qui "
                                   "regardait les bateaux rentrer au port.\n\n")
                        .arg(i);
    }
    return markdown;
}

// The same document as one piece: without the content element the view lays it out whole.
QString asOnePiece(const QString &document)
{
    QString whole = document;
    // This relies on the exact spelling of the attribute in the page that ULMarkdown builds. If
    // that spelling changes, the replacement does nothing and the view still splits the page;
    // groupsStackLikeOnePage would notice, since it expects a single group here.
    whole.replace(QStringLiteral("id=\"contenu\""), QStringLiteral("id=\"tout\""));
    // The layout library drops single-quoted content strings; the ornament's height is fixed,
    // so the page's height does not depend on it.
    return whole;
}

// A view that is already on screen with a known paper colour and size. It owns a widget without a
// parent, which goes away at the end of the test, so one test can hold two of these side by side.
struct ShownView
{
    std::unique_ptr<ULLiteView> view = std::make_unique<ULLiteView>();
    explicit ShownView(QSize size = QSize(600, 500))
    {
        // The palette is fixed before any document is loaded, so that pixel checks do not depend
        // on the desktop's own colours.
        QPalette paper = view->palette();
        paper.setColor(QPalette::Base, QColor(0xfa, 0xf6, 0xea));
        view->setPalette(paper);
        view->resize(size);
        // Layout and mouse tests need a widget with its real geometry, so the constructor shows
        // the view and then waits until the window system has exposed it.
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
    }
};

// Counts the pixels whose red, green and blue each lie within the tolerance of the colour. Callers
// pass rectangles in the view's coordinates, so the image must have the same origin and one pixel
// per unit. An empty or invalid rectangle gives 0, so a count of 0 proves something only where the
// rectangle is known to be real.
int pixelsNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    int count = 0;
    // The bounds are clipped to the image and inclusive, because QRect::bottom() is top + height -
    // 1: a rectangle at 10 with height 5 covers rows 10 to 14.
    for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y) {
        for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance &&
                qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row. Each test builds its own
// views, so a test can be run alone or moved without upsetting the others.
class TestLitePreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sceneBreakShowsTheOrnament();
    void groupsStackLikeOnePage();
    void updateLaysOutOnlyTheChangedGroups_data();
    void updateLaysOutOnlyTheChangedGroups();
    void longPageShowsItsTopFirst();
    void newWidthLaysOutTheViewFirst();
    void deepQuotesLayOut();
    void clicksReportLinksOnly_data();
    void clicksReportLinksOnly();
    void relativeImagesShow();
    void justifiedLinesReachTheRightEdge();
    void linesStayOnThePage_data();
    void linesStayOnThePage();
    void selectionCopiesWhatItCovers_data();
    void selectionCopiesWhatItCovers();
    void runsNeverOverlapNorBeginALine_data();
    void runsNeverOverlapNorBeginALine();
    void noLineBeginsWithAHighMark();
    void copiedTextKeepsItsLines_data();
    void copiedTextKeepsItsLines();
    void selectionShowsAndFollowsNoLink_data();
    void selectionShowsAndFollowsNoLink();
};

// Qt Test calls this once before the first test, so the language holds for the whole run.
void TestLitePreview::initTestCase()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void TestLitePreview::sceneBreakShowsTheOrnament()
{
    const QColor bookRed(0x9e, 0x34, 0x34);
    ShownView shown;
    shown.view->setDocument(
        ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(QStringLiteral("a\n\nb"))),
        QUrl());
    // The same page without a break must hold no red at all. That baseline is what lets the later
    // count be put down to the ornament.
    const int without = pixelsNear(shown.view->grabPage(), shown.view->rect(), bookRed, 40);
    QCOMPARE(without, 0);

    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(
                                ULMarkdown::HTMLFromMarkdown(QStringLiteral("a\n\n* * *\n\nb"))),
                            QUrl());
    const QImage page = shown.view->grabPage();
    const QRect first = ULLiteInspector(*shown.view).elementRect(QStringLiteral("p"));
    // The rectangles are read from the second document, after setDocument has replaced the first,
    // so they match the grabbed image.
    const QRect rule = ULLiteInspector(*shown.view).elementRect(QStringLiteral("hr"));
    QVERIFY(rule.top() > first.bottom());
    // The floral heart, in the book's red, centred in the rule's band.
    const QRect band(rule.left(), rule.top() - 4, rule.width(), rule.height() + 8);
    QVERIFY2(pixelsNear(page, band, bookRed, 40) > 10, "no ornament drawn");
    // An ornament in the centre leaves the left third of the band empty. A plain red line across
    // the whole band would pass the count above but fail here.
    const QRect left(band.left(), band.top(), band.width() / 3, band.height());
    QCOMPARE(pixelsNear(page, left, bookRed, 40), 0);
}

void TestLitePreview::groupsStackLikeOnePage()
{
    ShownView shown;
    const QString document =
        ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(longPage(400)));
    shown.view->setDocument(document, QUrl());
    // The page must really be split, or the comparison below would set one piece against another
    // and prove nothing.
    QVERIFY(ULLiteInspector(*shown.view).groupCount() > 5);

    ShownView whole;
    whole.view->setDocument(asOnePiece(document), QUrl());
    QCOMPARE(ULLiteInspector(*whole.view).groupCount(), 1);
    // Margins between groups come out as they do inside one page.
    shown.view->finishLayout();
    // Both layouts are completed before the heights are read, so that no waiting group can account
    // for a difference.
    whole.view->finishLayout();
    QCOMPARE(ULLiteInspector(*shown.view).documentHeight(),
             ULLiteInspector(*whole.view).documentHeight());
}

void TestLitePreview::updateLaysOutOnlyTheChangedGroups_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The rows edit a page of 600 paragraphs around number 300, far from both ends. Paragraph 300
    // follows the heading "Partie 13" directly, as 300 is a multiple of 25 but meets none of the
    // conditions for a quote, a list or a rule.
    const QString page = longPage(600);
    const qsizetype middle = page.indexOf(QStringLiteral("Le paragraphe 300 "));
    QString oneWord = page;
    oneWord.replace(middle + 4, 10, QStringLiteral("PARAGRAPHE"));
    QTest::newRow("one word in the middle") << page << oneWord;
    QTest::newRow("a paragraph at the top") << page << QStringLiteral("Début.\n\n") + page;
    QTest::newRow("a paragraph at the end") << page << page + QStringLiteral("\n\nFin.");
    QString heading = page;
    // The new heading lands between "Partie 13" and its paragraph, so two headings follow each
    // other.
    heading.insert(middle, QStringLiteral("## Nouvelle partie\n\n"));
    QTest::newRow("a heading in the middle") << page << heading;
    QString removed = page;
    // The length runs from the paragraph's start to the end of the blank line after it. Taking
    // those two line feeds along keeps the neighbouring blocks separated by a single blank line.
    removed.remove(middle, page.indexOf(QStringLiteral("\n\n"), middle) + 2 - middle);
    QTest::newRow("a paragraph removed") << page << removed;
}

// Loads one version of a page, replaces its content with the other and measures how much was laid
// out again, then checks the outcome against a view that loaded the second version from the start.
void TestLitePreview::updateLaysOutOnlyTheChangedGroups()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    ShownView shown;
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(before)),
                            QUrl());
    const int groups = ULLiteInspector(*shown.view).groupCount();
    // With more than ten groups, a limit of two tells a partial update from a full one.
    QVERIFY(groups > 10);
    QScrollBar *bar = shown.view->verticalScrollBar();
    // The view is moved off the top, so that a scroll value reset to 0 by the update would show.
    bar->setValue(bar->maximum() / 3);
    const int scroll = bar->value();
    // The counter is a running total, so the cost of the update is a difference. It is read after
    // scrolling, which keeps groups laid out by that move out of the count.
    const int laidOut = ULLiteInspector(*shown.view).groupsLaidOut();

    const QString html = ULMarkdown::HTMLFromMarkdown(after);
    // replaceContent takes the body's HTML alone, not the whole page that setDocument is given,
    // and returns false if it could not do the update.
    QVERIFY(shown.view->replaceContent(html));
    QCOMPARE(ULLiteInspector(*shown.view).contentHTML(), html);
    // The changed group, and at most one at an edge of the page whose padding moved to it.
    QVERIFY2(ULLiteInspector(*shown.view).groupsLaidOut() - laidOut <= 2,
             qPrintable(QString::number(ULLiteInspector(*shown.view).groupsLaidOut() - laidOut)));
    // The scroll value itself must stay put, even in the row that adds a paragraph above the part
    // in view.
    QCOMPARE(bar->value(), scroll);

    // The updated page is the page that a whole load gives.
    ShownView fresh;
    fresh.view->setDocument(ULMarkdown::pageWithBodyHTML(html), QUrl());
    shown.view->finishLayout();
    fresh.view->finishLayout();
    QCOMPARE(ULLiteInspector(*shown.view).documentHeight(),
             ULLiteInspector(*fresh.view).documentHeight());
}

// Follows one long page through its life: the top laid out at once, the rest when idle, distant
// documents dropped, then the end drawn again after a jump. The height must come through all of
// this unchanged and equal that of a page laid out whole.
void TestLitePreview::longPageShowsItsTopFirst()
{
    ShownView shown;
    const QString document =
        ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(longPage(800)));
    shown.view->setDocument(document, QUrl());
    const int groups = ULLiteInspector(*shown.view).groupCount();
    // What is in view is laid out; the rest waits for idle time.
    QVERIFY(ULLiteInspector(*shown.view).groupsLaidOut() < groups / 4);
    // The title is the first block, so its valid rectangle shows that the groups done first are
    // those at the top.
    QVERIFY(ULLiteInspector(*shown.view).elementRect(QStringLiteral("h1")).isValid());
    // The macro runs the event loop while it waits, and that is what gives the view its idle time.
    // A plain loop on hasPendingLayout would never let the work advance.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.view->hasPendingLayout(), 10000);
    // Equality with the number of groups means that each was laid out once: a group done twice
    // would push the total above it.
    QCOMPARE(ULLiteInspector(*shown.view).groupsLaidOut(), groups);
    // Only the groups near the view keep their documents; the far ones come back to be drawn.
    QTRY_VERIFY_WITH_TIMEOUT(ULLiteInspector(*shown.view).documentsHeld() < groups / 2, 5000);
    QScrollBar *bar = shown.view->verticalScrollBar();
    const int height = ULLiteInspector(*shown.view).documentHeight();
    // The jump goes to the end, whose groups are the farthest from the top that has been in view
    // until now. Text-coloured pixels in the image show that they were drawn and not left blank.
    bar->setValue(bar->maximum());
    const QImage end = shown.view->grabPage();
    QVERIFY(pixelsNear(end, end.rect(), QColor(0x2b, 0x26, 0x21), 60) > 100);
    // Bringing a dropped group back must not change its height, or the scroll range would shift
    // under the reader.
    QCOMPARE(ULLiteInspector(*shown.view).documentHeight(), height);

    ShownView whole;
    whole.view->setDocument(asOnePiece(document), QUrl());
    whole.view->finishLayout();
    QCOMPARE(ULLiteInspector(*shown.view).documentHeight(),
             ULLiteInspector(*whole.view).documentHeight());
}

// Resizes a page that is completely laid out and checks what happens at once, what is left for
// idle time, and that the reader's place survives.
void TestLitePreview::newWidthLaysOutTheViewFirst()
{
    ShownView shown(QSize(700, 500));
    const QString document =
        ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(longPage(800)));
    shown.view->setDocument(document, QUrl());
    // All groups are finished at the old width first, so what is counted later comes from the
    // resize alone.
    shown.view->finishLayout();
    const int groups = ULLiteInspector(*shown.view).groupCount();
    QScrollBar *bar = shown.view->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    // The place is kept as a share of the scroll range, since narrower lines make the page longer
    // and the raw value no longer means the same place. The cast matters: with integers the
    // quotient would be 0.
    const double fraction = double(bar->value()) / bar->maximum();

    // Narrower: only what is in view is laid out at once, the rest in idle time.
    const int laidOut = ULLiteInspector(*shown.view).groupsLaidOut();
    shown.view->resize(520, 500);
    QVERIFY(ULLiteInspector(*shown.view).groupsLaidOut() - laidOut < groups / 4);
    QVERIFY(shown.view->hasPendingLayout());
    QTRY_VERIFY_WITH_TIMEOUT(!shown.view->hasPendingLayout(), 10000);
    // The total grows by exactly the number of groups: each is laid out again at the new width,
    // and those done at once for the view are not repeated in idle time.
    QCOMPARE(ULLiteInspector(*shown.view).groupsLaidOut() - laidOut, groups);
    // The same place of the page is still in view. Headings and margins do not grow with the
    // text, so the fraction moves a little (0.33 to 0.31 here); a view that kept its scroll value
    // instead drifts further than that.
    QVERIFY(qAbs(double(bar->value()) / bar->maximum() - fraction) < 0.03);

    ShownView fresh(QSize(520, 500));
    fresh.view->setDocument(document, QUrl());
    fresh.view->finishLayout();
    QCOMPARE(ULLiteInspector(*shown.view).documentHeight(),
             ULLiteInspector(*fresh.view).documentHeight());
}

// Asks for 100,000 nested quotes. The page must still be laid out and drawn, and its content must
// hold exactly MaximumQuoteDepth opening tags, so marks beyond that depth open no further quote.
void TestLitePreview::deepQuotesLayOut()
{
    ShownView shown;
    const QString markdown = QString(100000, u'>') + QStringLiteral(" profond\n\nfin");
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(markdown)),
                            QUrl());
    QVERIFY(ULLiteInspector(*shown.view).documentHeight() > 0);
    QVERIFY(!shown.view->grabPage().isNull());
    QCOMPARE(ULLiteInspector(*shown.view).contentHTML().count(QStringLiteral("<blockquote>")),
             ULMarkdown::MaximumQuoteDepth);
}

// pressOn and releaseOn are selectors for ULLiteInspector::elementRect, and the mouse goes to the
// centre of the element found. An empty "reported" means that linkActivated must stay silent,
// which also holds for the cross-reference, as it has a signal of its own.
void TestLitePreview::clicksReportLinksOnly_data()
{
    QTest::addColumn<QString>("pressOn");
    QTest::addColumn<QString>("releaseOn");
    QTest::addColumn<QString>("reported");
    QTest::newRow("a click on a web link") << "a"
                                           << "a"
                                           << "https://example.org/a";
    QTest::newRow("a click on a cross-reference") << ".lien"
                                                  << ".lien"
                                                  << "";
    QTest::newRow("a click on plain text") << "strong"
                                           << "strong"
                                           << "";
    QTest::newRow("pressed on the link, released away from it") << "a"
                                                                << "strong"
                                                                << "";
}

void TestLitePreview::clicksReportLinksOnly()
{
    QFETCH(QString, pressOn);
    QFETCH(QString, releaseOn);
    QFETCH(QString, reported);
    ShownView shown;
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(
                                QStringLiteral("[le lien](https://example.org/a) puis "
                                               "[[Yann]]\n\net **rien** ici"))),
                            QUrl());
    // Both signals are watched in each row, so a click reported through the wrong one fails as
    // surely as a click that is not reported.
    QSignalSpy links(shown.view.get(), &ULLiteView::linkActivated);
    QSignalSpy pages(shown.view.get(), &ULLiteView::pageLinkActivated);
    const bool pageLink = pressOn == QLatin1String(".lien");
    const QPoint press = ULLiteInspector(*shown.view).elementRect(pressOn).center();
    const QPoint release = ULLiteInspector(*shown.view).elementRect(releaseOn).center();
    // An event outside the visible part would test nothing, so the target has to be in view
    // without scrolling.
    QVERIFY(shown.view->rect().contains(press));
    QWidget *viewport = shown.view->viewport();
    // The move comes before the press because the cursor must already change while hovering, with
    // no button down.
    QTest::mouseMove(viewport, press);
    QCOMPARE(viewport->cursor().shape(),
             pressOn == QLatin1String("a") || pageLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Press and release are sent separately so that they can land on different elements. A link
    // counts as clicked only when both fall on it.
    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, release);
    QCOMPARE(links.count(), reported.isEmpty() ? 0 : 1);
    // A link to another page is no address: it asks for the page by its title.
    QCOMPARE(pages.count(), pageLink && releaseOn == pressOn ? 1 : 0);
    // A failed QCOMPARE leaves the test, so with the present rows this point is reached with
    // exactly one signal recorded and first() has something to return.
    if (pageLink)
        QCOMPARE(pages.first().first().toString(), QStringLiteral("Yann"));
    if (!reported.isEmpty())
        QCOMPARE(links.first().first().toUrl(), QUrl(reported));
}

void TestLitePreview::relativeImagesShow()
{
    // Declared before the view, the folder is destroyed after it, so the picture stays on disk for
    // as long as the view may need it.
    QTemporaryDir folder;
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder.filePath(QStringLiteral("carte.png"))));
    ShownView shown;
    // The base address must end in a slash. Without it, resolving "carte.png" would replace the
    // folder's own name instead of looking inside it. The second picture does not exist, and must
    // not keep the first from showing.
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(
                                QStringLiteral("![carte](carte.png) et ![rien](absente.png)"))),
                            QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));
    const QRect picture = ULLiteInspector(*shown.view).elementRect(QStringLiteral("img"));
    QCOMPARE(picture.size(), QSize(40, 30));
    // Two pixels are trimmed from each side, so blended edges do not count: 40 - 4 by 30 - 4
    // leaves 36 * 26 = 936 pixels, and every one must be red.
    QCOMPARE(pixelsNear(shown.view->grabPage(), picture.adjusted(2, 2, -2, -2), Qt::red, 10),
             36 * 26);
}

void TestLitePreview::justifiedLinesReachTheRightEdge()
{
    ShownView shown;
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(
                                QStringLiteral("Le vent tournait sur la lande et Marie regardait "
                                               "la mer sans rien dire pendant que les mouettes "
                                               "criaient au-dessus du port où les bateaux "
                                               "dormaient encore, fin.\n\n"
                                               "> Une citation courte, qui tient sur une ligne "
                                               "et un peu plus, pour voir la marge de droite."))),
                            QUrl());
    const QImage page = shown.view->grabPage();
    const QRect paragraph = ULLiteInspector(*shown.view).elementRect(QStringLiteral("p"));
    // At 27 pixels a line, more than 40 means at least two lines. With only one, the first and
    // last line would be the same and the checks below would contradict each other.
    QVERIFY(paragraph.height() > 40);
    // Ink reaches the right edge of the first line, and the last line stops short of it.
    const int lineHeight = 27;
    // A strip 7 pixels wide that ends on the paragraph's last column, since right() is inclusive:
    // right - 6 to right.
    const QRect firstLineEnd(paragraph.right() - 6, paragraph.top(), 7, lineHeight);
    const QRect lastLineEnd(paragraph.right() - 6, paragraph.bottom() - lineHeight, 7, lineHeight);
    // The tolerance of 90 lets in the half-blended edges of letters. The paper differs from the
    // ink by more than 200 in each channel, so it can never be counted.
    const QColor ink(0x2b, 0x26, 0x21);
    QVERIFY(pixelsNear(page, firstLineEnd, ink, 90) > 0);
    QCOMPARE(pixelsNear(page, lastLineEnd, ink, 90), 0);
}

// The page's words and spaces, in lines: each line its runs from left to right.
static QList<QList<std::pair<QRect, QString>>> linesOf(ULLiteView &view)
{
    // Relies on textRuns giving the runs in reading order. Each list inside the result has at
    // least one run, since a line is opened only when a run is about to be added, so callers may
    // use first() and last() freely.
    QList<QList<std::pair<QRect, QString>>> lines;
    int top = INT_MIN;
    for (const auto &run : view.textRuns()) {
        if (run.first.isEmpty() || run.second.trimmed().isEmpty())
            continue;
        // A run more than 4 pixels lower than the one before it opens a new line; smaller steps
        // are taken as the same line. Tops of 10, 12 and 37 give two lines. On the first run
        // isEmpty() decides, so INT_MIN is only a placeholder.
        if (lines.isEmpty() || run.first.top() > top + 4)
            lines.append(QList<std::pair<QRect, QString>>());
        top = run.first.top();
        lines.last().append(run);
    }
    return lines;
}

void TestLitePreview::linesStayOnThePage_data()
{
    QTest::addColumn<QString>("markdown");
    // Names the rule that linesStayOnThePage applies to the row. "inside" and "glued" are tested
    // by name and any other value falls to the alignment check, so a new kind of check needs its
    // own branch there.
    QTest::addColumn<QString>("check");

    QString links;
    for (int i = 0; i < 14; ++i)
        links +=
            QStringLiteral("Elle relut la lettre (voir [le vieux phare](x)), puis [[Yann]]. ");
    QString paragraph;
    for (int i = 0; i < 12; ++i)
        paragraph += QStringLiteral("Le vent tournait sur la *lande et Marie* regardait la mer, ");
    QTest::newRow("a word longer than the line")
        << QStringLiteral("Un mot Anticonstitutionnellementanticonstitutionnellementanti"
                          "constitutionnellement et https://exemple.org/un/chemin/tres/long/"
                          "qui/ne/tient/sur/aucune/ligne.html fin.")
        << "inside";
    QTest::newRow("a link and the punctuation after it") << links << "glued";
    QTest::newRow("the lines of a long paragraph") << paragraph << "aligned";
}

// At many widths: no ink past the paragraph's right edge, no line that begins with the
// punctuation closing a link, every line begins at the paragraph's left edge.
void TestLitePreview::linesStayOnThePage()
{
    QFETCH(QString, markdown);
    QFETCH(QString, check);
    ShownView shown;
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(markdown)),
                            QUrl());
    // Steps of 13 from 380 to 640 give 21 widths, so the line breaks fall at many different places
    // in the text.
    for (int width = 380; width <= 640; width += 13) {
        shown.view->resize(width, 500);
        shown.view->finishLayout();
        const QRect paragraph = ULLiteInspector(*shown.view).elementRect(QStringLiteral("p"));
        const auto lines = linesOf(*shown.view);
        // The text has to wrap at each width; on a single line these rules would hold without
        // testing anything.
        QVERIFY(lines.size() > 1);
        for (const auto &line : lines) {
            // Names the width and the ends of the line, so a failure can be reproduced without
            // searching all the widths.
            const QString where = QStringLiteral("width %1, line \"%2\"")
                                      .arg(width)
                                      .arg(line.first().second + u' ' + line.last().second);
            if (check == u"inside") {
                // The allowance of one pixel is for rounding to whole pixels, here and in the
                // alignment check.
                QVERIFY2(line.last().first.right() <= paragraph.right() + 1, qPrintable(where));
            } else if (check == u"glued") {
                // In this text a closing bracket comes right after the link, so a line starting
                // with one means that the line was broken between the two.
                QVERIFY2(!line.first().second.startsWith(u')'), qPrintable(where));
            } else {
                QVERIFY2(line.first().first.left() <= paragraph.left() + 1, qPrintable(where));
            }
        }
    }
}

void TestLitePreview::runsNeverOverlapNorBeginALine_data()
{
    QTest::addColumn<QString>("markdown");
    QString spaced;
    // The double spaces are spread through the sentence, so that as the width changes some of them
    // fall where a line wraps.
    for (int i = 0; i < 10; ++i)
        spaced += QStringLiteral("Le vent  tournait sur la lande  et Marie  regardait la mer. ");
    QTest::newRow("two spaces before words that wrap") << spaced;
    QTest::newRow("a hard break after a one-word line")
        << QStringLiteral("Oui.\nLe vent tournait sur la lande et Marie regardait la mer.\n"
                          "Non.\nIl  revint.\nEt\n  puis le soir tomba sur la lande.");
    QTest::newRow("a hard-wrapped paragraph, joined")
        << QStringLiteral("Le bateau quitta le port de Brest un peu avant l'aube, quand la mer\n"
                          "hésitait encore entre le gris et le vert. Anne s'était assise à\n"
                          "l'arrière, près des cordages, le col relevé contre le vent qui.");
}

// At many widths, no two runs of ink overlap and no line begins with a space.
void TestLitePreview::runsNeverOverlapNorBeginALine()
{
    QFETCH(QString, markdown);
    // The same markdown is tried with its line feeds kept and with them joined, because the two
    // modes put the line ends and the spaces in different places.
    for (const ULMarkdown::LineBreaks breaks :
         {ULMarkdown::LineBreaks::Kept, ULMarkdown::LineBreaks::Joined}) {
        ShownView shown;
        shown.view->setDocument(
            ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(markdown, breaks)), QUrl());
        for (int width = 300; width <= 640; width += 7) {
            shown.view->resize(width, 500);
            shown.view->finishLayout();
            const QList<std::pair<QRect, QString>> runs = shown.view->textRuns();
            QList<std::pair<QRect, QString>> ink;
            for (const auto &run : runs)
                if (!run.first.isEmpty() && !run.second.trimmed().isEmpty())
                    ink << run;
            // Each pair is compared once, with j starting after i. Neighbours that merely touch
            // pass: a run whose last column is 99 does not intersect one that starts at 100.
            for (qsizetype i = 0; i < ink.size(); ++i)
                for (qsizetype j = i + 1; j < ink.size(); ++j)
                    QVERIFY2(!ink.at(i).first.intersects(ink.at(j).first),
                             qPrintable(QStringLiteral("width %1: \"%2\" over \"%3\"")
                                            .arg(width)
                                            .arg(ink.at(i).second, ink.at(j).second)));
            // The first run of each line, spaces included, is a word.
            const QRect paragraph = ULLiteInspector(*shown.view).elementRect(QStringLiteral("p"));
            for (const auto &run : runs) {
                // Only runs made of nothing but spaces go on from here; words were dealt with
                // above.
                if (run.first.isEmpty() || !run.second.trimmed().isEmpty())
                    continue;
                // The space comes first unless another run on its line, within 4 pixels in height,
                // starts further left. The addresses tell the run apart from itself, which works
                // because both loops walk the same list.
                bool first = true;
                for (const auto &other : runs)
                    if (&other != &run && !other.first.isEmpty() &&
                        qAbs(other.first.top() - run.first.top()) <= 4 &&
                        other.first.left() < run.first.left())
                        first = false;
                // A space that does come first is still accepted if it starts more than a pixel in
                // from the paragraph's edge, or if it is at most one pixel wide and so moves
                // nothing visibly.
                QVERIFY2(!first || run.first.left() > paragraph.left() + 1 ||
                             run.first.width() <= 1,
                         qPrintable(QStringLiteral("width %1: a line begins with a space at %2")
                                        .arg(width)
                                        .arg(run.first.top())));
            }
        }
    }
}

// French dialogue at many widths: no line of the light preview begins with "?", "!", ";", ":"
// or "»", nor ends with "«", the marks being glued to their words.
void TestLitePreview::noLineBeginsWithAHighMark()
{
    QString dialogue;
    for (int i = 0; i < 6; ++i)
        dialogue += QStringLiteral("« Tu viens ? » demanda Anne ; il hésita : « Non ! Pas ce soir "
                                   "» répondit-il, « et toi ? » ");
    ShownView shown;
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(dialogue)),
                            QUrl());
    const QString marks = QStringLiteral("?!;:\u00bb");
    for (int width = 300; width <= 640; width += 7) {
        shown.view->resize(width, 500);
        shown.view->finishLayout();
        QList<std::pair<QRect, QString>> ink;
        for (const auto &run : shown.view->textRuns())
            if (!run.first.isEmpty() && !run.second.trimmed().isEmpty())
                ink << run;
        // Looks for each run's neighbours on the same line to learn whether it stands at the
        // start, at the end, or both when it is alone. Comparing positions makes this independent
        // of the order in which the runs are listed.
        for (const auto &run : ink) {
            bool first = true;
            bool last = true;
            for (const auto &other : ink) {
                if (&other == &run || qAbs(other.first.top() - run.first.top()) > 4)
                    continue;
                if (other.first.left() < run.first.left())
                    first = false;
                if (other.first.left() > run.first.left())
                    last = false;
            }
            // trimmed() also removes no-break spaces, so a mark is found even when the run holds
            // the space that glues it. Blank runs were left out of ink, so the text is not empty
            // and front() and back() are valid.
            const QString text = run.second.trimmed();
            QVERIFY2(
                !first || !marks.contains(text.front()),
                qPrintable(
                    QStringLiteral("width %1: a line begins with \"%2\"").arg(width).arg(text)));
            QVERIFY2(
                !last || text.back() != u'\u00ab',
                qPrintable(
                    QStringLiteral("width %1: a line ends with \"%2\"").arg(width).arg(text)));
        }
    }
}

void TestLitePreview::copiedTextKeepsItsLines_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("copied");
    // In these rows the markers such as "- " and "# " are missing from the expected text: what is
    // copied is the page as shown, not its source. List items are separate blocks, yet only one
    // line feed apart.
    QTest::newRow("a line break is one line feed")
        << QStringLiteral("un\ndeux\ntrois") << QStringLiteral("un\ndeux\ntrois");
    QTest::newRow("a new paragraph is two")
        << QStringLiteral("un\n\ndeux") << QStringLiteral("un\n\ndeux");
    QTest::newRow("both") << QStringLiteral("un\ndeux\n\ntrois")
                          << QStringLiteral("un\ndeux\n\ntrois");
    QTest::newRow("list items are lines")
        << QStringLiteral("- a\n- b\n\nfin") << QStringLiteral("a\nb\n\nfin");
    QTest::newRow("a heading and its paragraph")
        << QStringLiteral("# Titre\n\nTexte\nsuite") << QStringLiteral("Titre\n\nTexte\nsuite");
}

// Copying from the preview gives the text's lines as the page has them.
void TestLitePreview::copiedTextKeepsItsLines()
{
    QFETCH(QString, markdown);
    QFETCH(QString, copied);
    ShownView shown;
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(markdown)),
                            QUrl());
    shown.view->finishLayout();
    shown.view->selectAll();
    QCOMPARE(shown.view->selectedText(), copied);
}

void TestLitePreview::selectionCopiesWhatItCovers_data()
{
    // A gesture is a small command: its kind, then after a space the word it aims at, or two words
    // joined by ".." for a drag. The test splits on spaces, so a target has to be a single word.
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("copied");

    QTest::newRow("drag over two words") << "drag Le..vent"
                                         << "Le vent";
    QTest::newRow("drag into the next paragraph") << "drag tournait..Second"
                                                  << "tournait sur la lande.\n\nSecond";
    QTest::newRow("double click on a word") << "double tournait"
                                            << "tournait";
    // The caret starts before "Le" and four steps to the right cover "L", "e", the space and "v".
    QTest::newRow("shift and the right arrow") << "keys Le"
                                               << "Le v";
    QTest::newRow("select all") << "all"
                                << "Le vent tournait sur la lande.\n\nSecond paragraphe, "
                                   "avec un lien.";
    QTest::newRow("a click selects nothing") << "click vent"
                                             << "";
}

// Selected with the mouse or the keyboard, then copied: the clipboard holds the words covered.
void TestLitePreview::selectionCopiesWhatItCovers()
{
    QFETCH(QString, gesture);
    QFETCH(QString, copied);
    ShownView shown;
    ULLiteView &view = *shown.view;
    view.setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(
                         QStringLiteral("Le vent tournait sur la lande.\n\n"
                                        "Second paragraphe, avec [un lien](https://x.org)."))),
                     QUrl());
    // Finds the first run whose text is exactly the word, punctuation included, so "lande" would
    // not match "lande.". A word that is not found gives an empty rectangle at the origin, and the
    // gesture would then land in the view's corner.
    auto runNamed = [&view](const QString &word) {
        for (const auto &run : view.textRuns()) {
            if (run.second == word)
                return run.first;
        }
        return QRect();
    };
    QWidget *viewport = view.viewport();
    const QStringList parts = gesture.split(u' ');
    // Clears what an earlier row copied, which would otherwise be mistaken for the result of this
    // one.
    QGuiApplication::clipboard()->clear();
    if (parts[0] == u"drag") {
        const QStringList words = parts[1].split(QStringLiteral(".."));
        // The drag starts just inside the first word's left edge and ends on the second word's
        // last column, so both words are covered whole.
        const QPoint from = runNamed(words[0]).topLeft() + QPoint(1, 4);
        const QPoint to = runNamed(words[1]).topRight() + QPoint(0, 4);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // The move stops halfway and only the release reaches the end point, so the view has to
        // take the release position into the selection as well.
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    } else if (parts[0] == u"double") {
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, runNamed(parts[1]).center());
    } else if (parts[0] == u"keys") {
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          runNamed(parts[1]).topLeft() + QPoint(0, 4));
        // Keys are sent to the view, whereas the mouse events go to its viewport, the widget that
        // lies under the pointer.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    } else if (parts[0] == u"click") {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, runNamed(parts[1]).center());
    } else {
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    }
    QCOMPARE(view.selectedText(), copied);
    QAction copy;
    // The view recognises the command by this property. Copy must be enabled exactly when
    // something is selected, so the row with a plain click expects it to be disabled.
    copy.setProperty("ulAction", QByteArray("copy"));
    QCOMPARE(view.validateMenuItem(&copy), !copied.isEmpty());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

// The selection is drawn over the words it covers, and a drag that starts on a link selects
// instead of following it.
void TestLitePreview::selectionShowsAndFollowsNoLink_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light paper") << false;
    QTest::newRow("dark paper") << true;
}

void TestLitePreview::selectionShowsAndFollowsNoLink()
{
    QFETCH(bool, dark);
    ShownView shown;
    ULLiteView &view = *shown.view;
    if (dark) {
        // The night's paper and selection, as the theme gives them.
        QPalette night = view.palette();
        night.setColor(QPalette::Base, QColor(0x1e, 0x1b, 0x18));
        night.setColor(QPalette::Highlight, QColor(84, 72, 50));
        // The palette and the Paper value given to the page below must agree, since the test
        // compares what is drawn for the selection with what is drawn for the paper.
        view.setPalette(night);
    }
    view.setDocument(ULMarkdown::pageWithBodyHTML(
                         ULMarkdown::HTMLFromMarkdown(
                             QStringLiteral("Voir [le phare](https://x.org/phare) de loin.")),
                         QString(), dark ? ULMarkdown::Paper::Dark : ULMarkdown::Paper::Light),
                     QUrl());
    QSignalSpy links(&view, &ULLiteView::linkActivated);
    // Taken before the mouse is used; both the paper's colour and the unchanged area are judged
    // against this image.
    const QImage before = view.grabPage();
    const QRect link = ULLiteInspector(view).elementRect(QStringLiteral("a"));
    const QRect paragraph = ULLiteInspector(view).elementRect(QStringLiteral("p"));
    QWidget *viewport = view.viewport();
    // The press is on the middle of the link, so the selection starts inside it and the same
    // gesture tests both the drawing and the link.
    QTest::mousePress(viewport, Qt::LeftButton, {}, link.center());
    QTest::mouseMove(viewport, QPoint(paragraph.right() - 1, link.center().y()));
    QTest::mouseRelease(viewport, Qt::LeftButton, {},
                        QPoint(paragraph.right(), link.center().y()));
    QCOMPARE(links.count(), 0);
    QVERIFY(view.selectedText().endsWith(QStringLiteral("de loin.")));
    const QImage after = view.grabPage();
    QRect lastWord;
    for (const auto &run : view.textRuns()) {
        if (run.second == u"loin.")
            lastWord = run.first;
    }
    // The part surely covered, about 4 pixels in from either end and 2 from top and bottom. With
    // the link's centre at 100 and the last word ending at 200, it spans columns 104 to 195.
    const QRect selected(link.center().x() + 4, link.top() + 2,
                         lastWord.right() - link.center().x() - 8, link.height() - 4);
    // The centre could fall on a letter. The next check rules that out: a colour filling more than
    // half of the area is the paper, as ink covers far less.
    const QColor paper = before.pixelColor(selected.center());
    QVERIFY(pixelsNear(before, selected, paper, 8) > selected.width() * selected.height() / 2);
    // Less than a tenth may still look like bare paper, so the highlight has to fill the gaps
    // between words too, not just the boxes around them.
    QVERIFY(pixelsNear(after, selected, paper, 8) < selected.width() * selected.height() / 10);
    // The selection is lighter than dark paper and darker than light paper, never the reverse.
    const QColor marked = after.pixelColor(selected.left() + 1, selected.top() + 1);
    QVERIFY2(dark ? marked.lightnessF() > paper.lightnessF()
                  : marked.lightnessF() < paper.lightnessF(),
             qPrintable(marked.name() + u" on "_qs + paper.name()));
    // Outside the selection the page is as it was.
    const QRect untouched(paragraph.left(), link.top(), link.left() - paragraph.left() - 30,
                          link.height());
    QCOMPARE(after.copy(untouched), before.copy(untouched));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code
// generated by moc has to be included after it for the program to link.
UL_EDITOR_TEST_MAIN(TestLitePreview)
#include "tst_litepreview.moc"
