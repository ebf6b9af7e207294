/*
 * Checks how ULHardWrap tells, from the text of a notebook's pages alone, whether their lines were
 * broken at a fixed column. Each row pairs some bodies, read from a fixture notebook or built by
 * wrapped(), with the column used, 0 standing for no hard wrap. The width found and the yes-or-no
 * answer of looksHardWrapped() must agree on the same bodies.
 */
#include "ULHardWrap.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Pages hard-wrapped by another editor are told from pages typed here, one line a paragraph.
class tst_HardWrap : public QObject
{
    Q_OBJECT

private slots:
    void wrapWidth_data();
    void wrapWidth();
};

namespace {

// Reads the pages in name order. A missing folder gives an empty list, which wrapWidth() refuses,
// because no text at all could otherwise pass for the expected 0.
QStringList bookOf(const QString &notebook)
{
    QStringList bodies;
    const QDir book(QStringLiteral(UL_FIXTURES_DIR "/") + notebook + u"/Livre"_qs);
    for (const QString &name : book.entryList({u"*.md"_qs}, QDir::Files, QDir::Name)) {
        QFile file(book.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bodies << QString::fromUtf8(file.readAll());
    }
    return bodies;
}

// `paragraphs` paragraphs of the same sentence wrapped at `width` columns.
QString wrapped(int width, int paragraphs)
{
    const QStringList words =
        u"La mer montait vers le phare et Anne comptait les vagues une à une, sans hâte."_qs.split(
            u' ');
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        QString line;
        for (int repeat = 0; repeat < 4; ++repeat) {
            for (const QString &word : words) {
                // The 1 is the space before the word: at width 72, a line of 66 still takes a word
                // of five letters but not one of six. Words are not split, and the test for an
                // empty line keeps an overlong word from producing a blank line first.
                if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                    text += line + u'\n';
                    line.clear();
                }
                line += (line.isEmpty() ? QString() : u" "_qs) + word;
            }
        }
        text += line + u"\n\n"_qs;
    }
    return text;
}

} // namespace

void tst_HardWrap::wrapWidth_data()
{
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<int>("width");
    QTest::newRow("a novel wrapped at 72 columns") << bookOf(u"roman-a-la-ligne"_qs) << 72;
    QTest::newRow("the sample notebook, typed here") << bookOf(u"carnet-exemple"_qs) << 0;
    QTest::newRow("wrapped at 80") << QStringList{wrapped(80, 6)} << 80;
    QTest::newRow("wrapped at 100") << QStringList{wrapped(100, 8)} << 100;
    QTest::newRow("wrapped at 40: a poem's lines, not a wrap") << QStringList{wrapped(40, 4)} << 0;
    QTest::newRow("wrapped at 120: beyond any editor's width")
        << QStringList{wrapped(120, 10)} << 0;
    // One paragraph comes to 317 characters with its line ends; cut at 300, it leaves about four
    // full lines, too few to judge by.
    QTest::newRow("too few lines to say") << QStringList{wrapped(72, 1).left(300)} << 0;
    QTest::newRow("one line a paragraph")
        << QStringList{QString(u"Une longue phrase qui ne finit pas avant la fin de la ligne. "_qs
                                   .repeated(3) +
                               u"\n\n"_qs)
                           .repeated(20)}
        << 0;
    QTest::newRow("lines broken on purpose, of all lengths")
        << QStringList{u"Un vers,\nPuis un autre qui est plus long que le premier,\nEt un court.\n"
                       "Encore un vers de la même chanson de marin\nQui se termine ici.\n\n"_qs
                           .repeated(6)}
        << 0;
    // The fenced text is wrapped at 72 and would count as a hard wrap if the fence were ignored.
    QTest::newRow("code and lists are no paragraphs")
        << QStringList{u"```\n"_qs + wrapped(72, 4) + u"```\n"_qs +
                       u"- un élément de liste assez long pour la largeur de soixante-douze\n"_qs
                           .repeated(20)}
        << 0;
}

void tst_HardWrap::wrapWidth()
{
    QFETCH(QStringList, bodies);
    QFETCH(int, width);
    QVERIFY(!bodies.isEmpty());
    // The width the lines reach: the words decide how close to the editor's they come.
    const int found = ULHardWrap::wrapWidth(bodies);
    // A line stops short of the column when the next word does not fit, so for 72 anything from 69
    // to 72 passes. Zero has no such margin.
    if (width == 0)
        QCOMPARE(found, 0);
    else
        QVERIFY2(found <= width && found >= width - 3, qPrintable(QString::number(found)));
    QCOMPARE(ULHardWrap::looksHardWrapped(bodies), width > 0);
}

QTEST_GUILESS_MAIN(tst_HardWrap)
#include "tst_hardwrap.moc"
