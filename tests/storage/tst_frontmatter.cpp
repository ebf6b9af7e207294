/*
 * Checks the reading and writing of a front matter block, the "key: value" lines between two "---"
 * lines at the top of a page. One table feeds literal texts to the reader, another compares the
 * writer's output with literal text. The round trips then pass what the writer gives to the reader
 * and expect the same keys, values and body back. The order of keys travels in a separate list
 * beside the map of fields, so the tests check both.
 */
#include "PageBodies.h"
#include "ULFrontMatter.h"

#include <QTest>

// Fields are written "key=value" in key-list order so that a row shows order and values at once.
static QStringList describe(const ULFrontMatter::Fields &fields, const QStringList &keys)
{
    QStringList out;
    // A key that is in the list but not in the map prints as "key=", just like an empty value, so
    // read() compares the two sizes as well.
    for (const QString &key : keys)
        out << key + u'=' + fields.value(key);
    return out;
}

// Qt Test runs the private slots: x_data() fills a table and x() runs once per row, fetching each
// column by the name given in addColumn().
class tst_FrontMatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void readWithoutSlots();
    void write_data();
    void write();
    void roundTrip_data();
    void roundTrip();
    void bodyRoundTrip_data();
    void bodyRoundTrip();
};

void tst_FrontMatter::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("body");

    QTest::newRow("plain markdown") << "# Titre\n\nTexte" << QStringList{} << "# Titre\n\nTexte";
    QTest::newRow("empty text") << "" << QStringList{} << "";
    // Without a closing line the whole text is body, its opening dashes included.
    QTest::newRow("no closing line") << "---\ntitre: A\n" << QStringList{} << "---\ntitre: A\n";
    QTest::newRow("only candidate is four hyphens")
        << "---\ntitre: A\n----\nTexte" << QStringList{} << "---\ntitre: A\n----\nTexte";
    // "--- x" neither closes the block nor counts as a field, since it has no colon; reading goes
    // on and still finds b.
    QTest::newRow("hyphens followed by text are not a closing line")
        << "---\na: 1\n--- x\nb: 2\n---\nTexte" << QStringList{"a=1", "b=2"} << "Texte";
    QTest::newRow("hyphens with trailing blank are not a closing line")
        << "---\na: 1\n--- \n---\n"
        << QStringList{"a=1"} << "";
    QTest::newRow("CR LF reads like LF")
        << "---\r\ntitre: A\r\n---\r\n\r\nTexte" << QStringList{"titre=A"} << "Texte";
    // In the body CR LF becomes LF, while a CR on its own is kept.
    QTest::newRow("lone CR stays in the body") << "---\na: 1\n---\n\nun\rdeux\r\n"
                                               << QStringList{"a=1"} << "un\rdeux\n";
    QTest::newRow("opening line with CR only is no block")
        << "---\rtitre: A\r---\r" << QStringList{} << "---\rtitre: A\r---\r";
    QTest::newRow("empty block") << "---\n---\nTexte" << QStringList{} << "Texte";
    // Pages saved before the empty block was written in front of such text, or by others.
    QTest::newRow("dashed lines without a field are text")
        << "---\nScène 1\n\n---\n\nScène 2" << QStringList{} << "---\nScène 1\n\n---\n\nScène 2";
    QTest::newRow("a blank line between dashes is text")
        << "---\n\n---\nTexte" << QStringList{} << "---\n\n---\nTexte";
    // Only the first two dashed lines are taken as the block; the third already belongs to the
    // body.
    QTest::newRow("empty block before dashed lines")
        << "---\n---\n---\nScène 1\n\n---\n\nScène 2" << QStringList{}
        << "---\nScène 1\n\n---\n\nScène 2";
    QTest::newRow("key trimmed and lower-cased, value trimmed")
        << "---\nTitre :  Mon livre \n---\n"
        << QStringList{"titre=Mon livre"} << "";
    QTest::newRow("tabs and no-break spaces are trimmed")
        << "---\n\tAuteur\u00A0:\u2003Anne\t\n---\n"
        << QStringList{"auteur=Anne"} << "";
    // The last value wins but the key stays where it was first seen: b, a, b gives b=3 and then
    // a=2.
    QTest::newRow("duplicate keys keep the first position") << "---\nb: 1\na: 2\nb: 3\n---\n"
                                                            << QStringList{"b=3", "a=2"} << "";
    QTest::newRow("closing line at the very end") << "---\na: 1\n---" << QStringList{"a=1"} << "";
    // One empty line after the closing line is a separator and is dropped; a second one is the
    // body's own.
    QTest::newRow("three line feeds leave one")
        << "---\na: 1\n---\n\n\nTexte" << QStringList{"a=1"} << "\nTexte";
    QTest::newRow("colon inside the value") << "---\ntitre: A: B\n---\n"
                                            << QStringList{"titre=A: B"} << "";
    // Of the three lines only "k:" is a field, with an empty value, and that one field is enough
    // to make this a block.
    QTest::newRow("lines without colon or key are ignored")
        << "---\nrien ici\n: sans clé\nk:\n---\nX" << QStringList{"k="} << "X";
    QTest::newRow("body keeps its own hyphen lines")
        << "---\na: 1\n---\n\nTexte\n---\nSuite" << QStringList{"a=1"} << "Texte\n---\nSuite";
    QTest::newRow("text starting with three hyphens only") << "---" << QStringList{} << "---";
}

void tst_FrontMatter::read()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(QString, body);

    // Both outputs start with junk, so a reader that leaves them untouched or appends to them
    // fails.
    QString gotBody = u"unset"_qs;
    QStringList keys{u"stale"_qs};
    const ULFrontMatter::Fields got = ULFrontMatter::fieldsFromString(text, &gotBody, &keys);
    QCOMPARE(describe(got, keys), fields);
    QCOMPARE(got.size(), keys.size());
    QCOMPARE(gotBody, body);
}

// Leaves out both output pointers, which the reader must accept.
void tst_FrontMatter::readWithoutSlots()
{
    const ULFrontMatter::Fields fields =
        ULFrontMatter::fieldsFromString(u"---\ntags: a, b\n---\n\nTexte"_qs);
    QCOMPARE(fields.value(u"tags"_qs), u"a, b"_qs);
}

void tst_FrontMatter::write_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values"); // key=value; a key missing from here has no value
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // A key without a value is still written, as "auteur:" with no blank after the colon.
    QTest::newRow("empty and missing values")
        << QStringList{"titre", "auteur"} << QStringList{"titre=X"} << "Corps"
        << "---\ntitre: X\nauteur:\n---\n\nCorps";
    // Each line break character becomes one blank, so CR LF gives two and U+2028 gives one.
    QTest::newRow("line breaks become blanks")
        << QStringList{"titre"} << QStringList{"titre=ligne 1\nligne 2\r\nfin\u2028"} << ""
        << "---\ntitre: ligne 1 ligne 2  fin \n---\n\n";
    QTest::newRow("value not trimmed, key as given")
        << QStringList{"Titre"} << QStringList{"Titre= A "} << ""
        << "---\nTitre:  A \n---\n\n";
    QTest::newRow("keys outside the list are not written")
        << QStringList{"a"} << QStringList{"a=1", "b=2"} << ""
        << "---\na: 1\n---\n\n";
    // With no keys, a null body still gives an empty block, while the empty body below gives
    // nothing at all.
    QTest::newRow("null body") << QStringList{} << QStringList{} << QString() << "---\n---\n\n";
    QTest::newRow("no keys: the body alone") << QStringList{} << QStringList{} << "# Titre\n"
                                             << "# Titre\n";
    QTest::newRow("no keys: empty body") << QStringList{} << QStringList{} << ""
                                         << "";
    // The reader would already take this body as text, as it holds no field, yet the writer puts
    // the empty block in front. No separator line follows that block.
    QTest::newRow("no keys: a body that reads as a block gets an empty one")
        << QStringList{} << QStringList{} << "---\nScène 1\n\n---\n\nScène 2"
        << "---\n---\n---\nScène 1\n\n---\n\nScène 2";
    QTest::newRow("no keys: CR LF dashes read as a block too")
        << QStringList{} << QStringList{} << "---\r\na\r\n---\r\n"
        << "---\n---\n---\r\na\r\n---\r\n";
    QTest::newRow("no keys: four dashes are no block")
        << QStringList{} << QStringList{} << "----\na\n----\n"
        << "----\na\n----\n";
}

void tst_FrontMatter::write()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    ULFrontMatter::Fields map;
    // Splits at the first "=" only, so a value may hold further ones.
    for (const QString &pair : values)
        map.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    QCOMPARE(ULFrontMatter::stringWithKeys(keys, map, body), expected);
}

void tst_FrontMatter::roundTrip_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("plain") << "Texte\n";
    // The writer adds one empty line after the block and the reader drops exactly one, so the
    // body's own must survive.
    QTest::newRow("body beginning with an empty line") << "\nTexte";
    QTest::newRow("body beginning with two empty lines") << "\n\nTexte";
    QTest::newRow("body holding a block of its own") << "---\na: 1\n---\n";
    QTest::newRow("empty body") << "";
}

void tst_FrontMatter::roundTrip()
{
    QFETCH(QString, body);
    // The keys are lower case and not in alphabetical order, so a reader that sorted them would
    // fail. Upper case would not come back, since the reader lowers keys.
    const QStringList keys{u"type"_qs, u"tags"_qs};
    const ULFrontMatter::Fields values{{u"type"_qs, u"note"_qs}, {u"tags"_qs, u"a, b"_qs}};
    QString readBody;
    QStringList readKeys;
    const ULFrontMatter::Fields read = ULFrontMatter::fieldsFromString(
        ULFrontMatter::stringWithKeys(keys, values, body), &readBody, &readKeys);
    QCOMPARE(readBody, body);
    QCOMPARE(readKeys, keys);
    QCOMPARE(read, values);
}

// The rows come from the shared helper, which must supply the "body" and "expected" columns
// fetched below.
void tst_FrontMatter::bodyRoundTrip_data()
{
    addPageBodyRows();
}

// Every body comes back whole, whether the page has fields or none.
void tst_FrontMatter::bodyRoundTrip()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    const ULFrontMatter::Fields values{{u"tags"_qs, u"nuit"_qs}};
    // The value for tags is passed both times; with the empty key list it must not reach the page,
    // hence the size check.
    for (const QStringList &keys : {QStringList(), QStringList{u"tags"_qs}}) {
        QString readBody;
        QStringList readKeys;
        const ULFrontMatter::Fields read = ULFrontMatter::fieldsFromString(
            ULFrontMatter::stringWithKeys(keys, values, body), &readBody, &readKeys);
        QCOMPARE(readBody, expected);
        QCOMPARE(readKeys, keys);
        QCOMPARE(read.size(), keys.size());
    }
}

QTEST_GUILESS_MAIN(tst_FrontMatter)
#include "tst_frontmatter.moc"
