#include "ULMarkdown.h"
#include "ULPreviewImages.h"
#include "ULTestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// A picture whose file is missing shows its text in a frame in the preview; any other image is
// left to the engine, and the page's text is never let out of its escaping.
class tst_PreviewImages : public QObject
{
    Q_OBJECT

private slots:
    void missingImages_data();
    void missingImages();
};

void tst_PreviewImages::missingImages_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("framed"); // the frame's text, empty: the image stays
    QTest::newRow("present") << u"![Plan](plan.png)"_qs << QString();
    QTest::newRow("present, with a space spelt in its address")
        << u"![Plan](mon%20plan.png)"_qs << QString();
    QTest::newRow("present, with brackets and markers in its name")
        << u"![Plan](p[1]_a_.png)"_qs << QString();
    QTest::newRow("missing") << u"![Le phare de Pern](pern.png)"_qs << u"Le phare de Pern"_qs;
    QTest::newRow("missing, no text: its address")
        << u"![](images/pern.png)"_qs << u"images/pern.png"_qs;
    QTest::newRow("missing, its text stays escaped")
        << u"![<b>x</b> & \"y\"](absente.png)"_qs
        << u"&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;"_qs;
    QTest::newRow("a folder is no picture") << u"![Dossier](images)"_qs << u"Dossier"_qs;
    QTest::newRow("remote: left to the engine") << u"![Loin](https://ex.fr/a.png)"_qs << QString();
}

void tst_PreviewImages::missingImages()
{
    QFETCH(QString, markdown);
    QFETCH(QString, framed);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.path() + u"/plan.png"_qs, "x"));
    QVERIFY(writeBytes(dir.path() + u"/mon plan.png"_qs, "x"));
    QVERIFY(writeBytes(dir.path() + u"/p[1]_a_.png"_qs, "x"));
    QVERIFY(QDir().mkpath(dir.path() + u"/images"_qs));
    const QString page = u"Avant "_qs + markdown + u" après"_qs;
    const QString html = ULMarkdown::HTMLFromMarkdown(page);
    const QString shown = ULPreviewImages::framingMissingImages(html, dir.path());
    if (framed.isEmpty()) {
        QCOMPARE(shown, html);
        return;
    }
    QVERIFY2(!shown.contains(u"<img"_qs), qPrintable(shown));
    QVERIFY2(shown.startsWith(u"<p>Avant <span class=\"image-absente\" style=\""_qs),
             qPrintable(shown));
    QVERIFY2(shown.endsWith(u"\">"_qs + framed + u"</span> après</p>\n"_qs), qPrintable(shown));
    // Without a folder (a page not yet saved) nothing is judged missing.
    QCOMPARE(ULPreviewImages::framingMissingImages(html, QString()), html);
}

QTEST_GUILESS_MAIN(tst_PreviewImages)
#include "tst_previewimages.moc"
