// The hash of a book, and the colour and spine size that it chooses.
#include "LibraryTestSupport.h"

// Checks that a book's url and title give a fixed hash, and that this number alone settles its
// palette colour and spine size. A table of worked values feeds one test through columns fetched
// by name and type. A second test lengthens a path step by step and checks only the bounds.
class TestShelfBook : public QObject
{
    Q_OBJECT

private slots:
    void hashColourAndSpine_data();
    void hashColourAndSpine();
    void colourAndSizeStayInTheirRanges();
};

// The hashes follow h = h * 33 + unit from 5381; entry is the hash modulo 8, the width 30 + hash %
// 17 and the height 150 + hash / 17 % 41. For 5381 that gives 5, 30 + 9 and 150 + 29.
void TestShelfBook::hashColourAndSpine_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<quint64>("hash");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QSizeF>("spine");

    QTest::newRow("no folder, no title: the empty string, plum")
        << QString() << QString() << quint64(5381) << 5 << QSizeF(39, 179);
    QTest::newRow("title abc without folder: brown")
        << QString() << QStringLiteral("abc") << quint64(193485963) << 3 << QSizeF(34, 159);
    QTest::newRow("non-ASCII counts as its UTF-16 unit")
        << QString() << QStringLiteral("é") << quint64(177806) << 6 << QSizeF(33, 154);
    // '/' then 'x': 5381 * 33 + 47 = 177620, then 177620 * 33 + 120 = 5861580; the title adds
    // nothing.
    QTest::newRow("the folder wins over the title")
        << QStringLiteral("/x") << QStringLiteral("abc") << quint64(5861580) << 4
        << QSizeF(44, 179);
    // A character outside the basic plane is two code units, not one code point.
    QTest::newRow("a surrogate pair hashes as two units")
        << QString() << QString::fromUtf16(u"\U0001F600") << quint64(7743522) << 2
        << QSizeF(35, 182);
}

void TestShelfBook::hashColourAndSpine()
{
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(quint64, hash);
    QFETCH(int, entry);
    QFETCH(QSizeF, spine);

    // Order matters: entry indexes this list.
    static const QList<QColor> palette = {
        QColor(122, 34, 38), QColor(36, 58, 98), QColor(41, 84, 56),   QColor(98, 62, 36),
        QColor(30, 92, 96),  QColor(86, 44, 92), QColor(150, 104, 40), QColor(64, 72, 80),
    };
    ULShelfBook book;
    book.url = url;
    book.title = title;
    QCOMPARE(ULBookHash(book), hash);
    const QColor colour = ULBookFace::colorForBook(book);
    // Comparing rgba values ignores the colour spec, which QColor's own equality includes.
    QCOMPARE(colour.toRgb().rgba(), palette.at(entry).rgba());
    QCOMPARE(ULBookFace::spineSizeForBook(book), spine);
}

void TestShelfBook::colourAndSizeStayInTheirRanges()
{
    // Long paths wrap the 64-bit hash many times over; the choices must stay in range.
    QString path = QStringLiteral("/media/clé USB/");
    for (int i = 0; i < 400; ++i) {
        path += QChar(u'a' + i % 26);
        ULShelfBook book;
        book.url = path;
        const QSizeF spine = ULBookFace::spineSizeForBook(book);
        QVERIFY(spine.width() >= 30 && spine.width() <= 46);
        QVERIFY(spine.height() >= 150 && spine.height() <= 190);
        QCOMPARE(ULBookFace::colorForBook(book).alpha(), 255);
    }
}

UL_LIBRARY_TEST_MAIN(TestShelfBook)
#include "tst_shelfbook.moc"
