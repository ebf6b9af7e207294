#include "EditorTestSupport.h"
#include "ULLiteView.h"
#include "ULMarkdown.h"
#include "ULPreviewEngine.h"

#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// A page long enough to be laid out in many groups, with every kind of block.
QString longPage(int paragraphs)
{
    QString markdown = QStringLiteral("# Titre\n\n");
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 25 == 0)
            markdown += QStringLiteral("## Partie %1\n\n").arg(i / 25 + 1);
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
    whole.replace(QStringLiteral("id=\"contenu\""), QStringLiteral("id=\"tout\""));
    // The layout library drops single-quoted content strings; the ornament's height is fixed,
    // so the page's height does not depend on it.
    return whole;
}

struct ShownView
{
    std::unique_ptr<ULLiteView> view = std::make_unique<ULLiteView>();
    explicit ShownView(QSize size = QSize(600, 500))
    {
        QPalette paper = view->palette();
        paper.setColor(QPalette::Base, QColor(0xfa, 0xf6, 0xea));
        view->setPalette(paper);
        view->resize(size);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
    }
};

int pixelsNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    int count = 0;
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
};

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
    const int without = pixelsNear(shown.view->grabPage(), shown.view->rect(), bookRed, 40);
    QCOMPARE(without, 0);

    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(
                                ULMarkdown::HTMLFromMarkdown(QStringLiteral("a\n\n* * *\n\nb"))),
                            QUrl());
    const QImage page = shown.view->grabPage();
    const QRect first = shown.view->elementRect(QStringLiteral("p"));
    const QRect rule = shown.view->elementRect(QStringLiteral("hr"));
    QVERIFY(rule.top() > first.bottom());
    // The floral heart, in the book's red, centred in the rule's band.
    const QRect band(rule.left(), rule.top() - 4, rule.width(), rule.height() + 8);
    QVERIFY2(pixelsNear(page, band, bookRed, 40) > 10, "no ornament drawn");
    const QRect left(band.left(), band.top(), band.width() / 3, band.height());
    QCOMPARE(pixelsNear(page, left, bookRed, 40), 0);
}

void TestLitePreview::groupsStackLikeOnePage()
{
    ShownView shown;
    const QString document =
        ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(longPage(400)));
    shown.view->setDocument(document, QUrl());
    QVERIFY(shown.view->groupCount() > 5);

    ShownView whole;
    whole.view->setDocument(asOnePiece(document), QUrl());
    QCOMPARE(whole.view->groupCount(), 1);
    // Margins between groups come out as they do inside one page.
    shown.view->finishLayout();
    whole.view->finishLayout();
    QCOMPARE(shown.view->documentHeight(), whole.view->documentHeight());
}

void TestLitePreview::updateLaysOutOnlyTheChangedGroups_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString page = longPage(600);
    const qsizetype middle = page.indexOf(QStringLiteral("Le paragraphe 300 "));
    QString oneWord = page;
    oneWord.replace(middle + 4, 10, QStringLiteral("PARAGRAPHE"));
    QTest::newRow("one word in the middle") << page << oneWord;
    QTest::newRow("a paragraph at the top") << page << QStringLiteral("Début.\n\n") + page;
    QTest::newRow("a paragraph at the end") << page << page + QStringLiteral("\n\nFin.");
    QString heading = page;
    heading.insert(middle, QStringLiteral("## Nouvelle partie\n\n"));
    QTest::newRow("a heading in the middle") << page << heading;
    QString removed = page;
    removed.remove(middle, page.indexOf(QStringLiteral("\n\n"), middle) + 2 - middle);
    QTest::newRow("a paragraph removed") << page << removed;
}

void TestLitePreview::updateLaysOutOnlyTheChangedGroups()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    ShownView shown;
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(before)),
                            QUrl());
    const int groups = shown.view->groupCount();
    QVERIFY(groups > 10);
    QScrollBar *bar = shown.view->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    const int scroll = bar->value();
    const int laidOut = shown.view->groupsLaidOut();

    const QString html = ULMarkdown::HTMLFromMarkdown(after);
    QVERIFY(shown.view->replaceContent(html));
    QCOMPARE(shown.view->contentHTML(), html);
    // The changed group, and at most one at an edge of the page whose padding moved to it.
    QVERIFY2(shown.view->groupsLaidOut() - laidOut <= 2,
             qPrintable(QString::number(shown.view->groupsLaidOut() - laidOut)));
    QCOMPARE(bar->value(), scroll);

    // The updated page is the page that a whole load gives.
    ShownView fresh;
    fresh.view->setDocument(ULMarkdown::pageWithBodyHTML(html), QUrl());
    shown.view->finishLayout();
    fresh.view->finishLayout();
    QCOMPARE(shown.view->documentHeight(), fresh.view->documentHeight());
}

void TestLitePreview::longPageShowsItsTopFirst()
{
    ShownView shown;
    const QString document =
        ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(longPage(800)));
    shown.view->setDocument(document, QUrl());
    const int groups = shown.view->groupCount();
    // What is in view is laid out; the rest waits for idle time.
    QVERIFY(shown.view->groupsLaidOut() < groups / 4);
    QVERIFY(shown.view->elementRect(QStringLiteral("h1")).isValid());
    QTRY_VERIFY_WITH_TIMEOUT(!shown.view->hasPendingLayout(), 10000);
    QCOMPARE(shown.view->groupsLaidOut(), groups);
    // Only the groups near the view keep their documents; the far ones come back to be drawn.
    QTRY_VERIFY_WITH_TIMEOUT(shown.view->documentsHeld() < groups / 2, 5000);
    QScrollBar *bar = shown.view->verticalScrollBar();
    const int height = shown.view->documentHeight();
    bar->setValue(bar->maximum());
    const QImage end = shown.view->grabPage();
    QVERIFY(pixelsNear(end, end.rect(), QColor(0x2b, 0x26, 0x21), 60) > 100);
    QCOMPARE(shown.view->documentHeight(), height);

    ShownView whole;
    whole.view->setDocument(asOnePiece(document), QUrl());
    whole.view->finishLayout();
    QCOMPARE(shown.view->documentHeight(), whole.view->documentHeight());
}

void TestLitePreview::newWidthLaysOutTheViewFirst()
{
    ShownView shown(QSize(700, 500));
    const QString document =
        ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(longPage(800)));
    shown.view->setDocument(document, QUrl());
    shown.view->finishLayout();
    const int groups = shown.view->groupCount();
    QScrollBar *bar = shown.view->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    const double fraction = double(bar->value()) / bar->maximum();

    // Narrower: only what is in view is laid out at once, the rest in idle time.
    const int laidOut = shown.view->groupsLaidOut();
    shown.view->resize(520, 500);
    QVERIFY(shown.view->groupsLaidOut() - laidOut < groups / 4);
    QVERIFY(shown.view->hasPendingLayout());
    QTRY_VERIFY_WITH_TIMEOUT(!shown.view->hasPendingLayout(), 10000);
    QCOMPARE(shown.view->groupsLaidOut() - laidOut, groups);
    // The same place of the page is still in view. Headings and margins do not grow with the
    // text, so the fraction moves a little (0.33 to 0.31 here); a view that kept its scroll value
    // instead drifts further than that.
    QVERIFY(qAbs(double(bar->value()) / bar->maximum() - fraction) < 0.03);

    ShownView fresh(QSize(520, 500));
    fresh.view->setDocument(document, QUrl());
    fresh.view->finishLayout();
    QCOMPARE(shown.view->documentHeight(), fresh.view->documentHeight());
}

void TestLitePreview::deepQuotesLayOut()
{
    ShownView shown;
    const QString markdown = QString(100000, u'>') + QStringLiteral(" profond\n\nfin");
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(markdown)),
                            QUrl());
    QVERIFY(shown.view->documentHeight() > 0);
    QVERIFY(!shown.view->grabPage().isNull());
    QCOMPARE(shown.view->contentHTML().count(QStringLiteral("<blockquote>")),
             ULMarkdown::MaximumQuoteDepth);
}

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
    QSignalSpy links(shown.view.get(), &ULLiteView::linkActivated);
    const QPoint press = shown.view->elementRect(pressOn).center();
    const QPoint release = shown.view->elementRect(releaseOn).center();
    QVERIFY(shown.view->rect().contains(press));
    QWidget *viewport = shown.view->viewport();
    QTest::mouseMove(viewport, press);
    QCOMPARE(viewport->cursor().shape(),
             pressOn == QLatin1String("a") ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, release);
    QCOMPARE(links.count(), reported.isEmpty() ? 0 : 1);
    if (!reported.isEmpty())
        QCOMPARE(links.first().first().toUrl(), QUrl(reported));
}

void TestLitePreview::relativeImagesShow()
{
    QTemporaryDir folder;
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder.filePath(QStringLiteral("carte.png"))));
    ShownView shown;
    shown.view->setDocument(ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(
                                QStringLiteral("![carte](carte.png) et ![rien](absente.png)"))),
                            QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));
    const QRect picture = shown.view->elementRect(QStringLiteral("img"));
    QCOMPARE(picture.size(), QSize(40, 30));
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
    const QRect paragraph = shown.view->elementRect(QStringLiteral("p"));
    QVERIFY(paragraph.height() > 40);
    // Ink reaches the right edge of the first line, and the last line stops short of it.
    const int lineHeight = 27;
    const QRect firstLineEnd(paragraph.right() - 6, paragraph.top(), 7, lineHeight);
    const QRect lastLineEnd(paragraph.right() - 6, paragraph.bottom() - lineHeight, 7, lineHeight);
    const QColor ink(0x2b, 0x26, 0x21);
    QVERIFY(pixelsNear(page, firstLineEnd, ink, 90) > 0);
    QCOMPARE(pixelsNear(page, lastLineEnd, ink, 90), 0);
}

UL_EDITOR_TEST_MAIN(TestLitePreview)
#include "tst_litepreview.moc"
