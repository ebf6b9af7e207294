/*
 * Checks that one front matter field can be set in the raw bytes of a page while the other bytes
 * stay as they were, whatever the encoding, line ends or byte-order mark. The main table compares
 * withField() with literal bytes, then reads the page before and after through the decoder and the
 * front matter reader to see that only that field changed. Further tests run the same edit on
 * files in a temporary notebook, keep a list of statuses in projet.md, and turn the text of a
 * field into a target number.
 */
#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULPageFields.h"
#include "ULTextEncoding.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray utf16le(const QString &text)
{
    // The encoder writes a byte-order mark first, so the result starts with the bytes FF FE.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// The page as the window reads it: the fields in order ("key=value") and the body.
QStringList fieldsOf(const QByteArray &bytes, QString *body)
{
    // The reader lower-cases keys, so the entries built here hold lower-case keys even where the
    // page writes "Statut".
    QStringList keys;
    const ULFrontMatter::Fields fields =
        ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(bytes), body, &keys);
    QStringList out;
    for (const QString &key : keys)
        out << key + u'=' + fields.value(key);
    return out;
}

} // namespace

class tst_PageFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withField_data();
    void withField();
    void refused();
    void writeField();
    void statuses();
    void target_data();
    void target();
};

void tst_PageFields::withField_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // A new field goes after the existing ones, directly above the closing line.
    QTest::newRow("absent, added before the closing line")
        << QByteArray("---\ntags: Yann\ntype: chapitre\n---\n\n# Nuit\n") << "resume"
        << "Anne arrive."
        << QByteArray("---\ntags: Yann\ntype: chapitre\nresume: Anne arrive.\n---\n\n# Nuit\n");
    QTest::newRow("present, in its place")
        << QByteArray("---\nstatut: idée\ntags: Yann\n---\n\nTexte") << "statut"
        << "fini" << QByteArray("---\nstatut: fini\ntags: Yann\n---\n\nTexte");
    // The key is found despite its capital and the blank before the colon. The line is kept up to
    // the colon, then one blank and the new value follow, so the double blank goes.
    QTest::newRow("present, key as written kept")
        << QByteArray("---\nStatut :  idée\n---\n\nTexte") << "statut"
        << "à relire" << QByteArray("---\nStatut : à relire\n---\n\nTexte");
    QTest::newRow("present and empty, filled")
        << QByteArray("---\nresume:\npdv: Anne\n---\n\nTexte") << "resume"
        << "Le départ" << QByteArray("---\nresume: Le départ\npdv: Anne\n---\n\nTexte");
    // An emptied field ends at its colon, without a trailing blank.
    QTest::newRow("emptied, the field kept")
        << QByteArray("---\npdv: Anne\ntags: x\n---\n\nTexte") << "pdv"
        << "" << QByteArray("---\npdv:\ntags: x\n---\n\nTexte");
    // Setting an absent field to nothing gives the same bytes back; it is a success and not a
    // refusal.
    QTest::newRow("absent and empty, nothing written")
        << QByteArray("---\ntags: x\n---\n\nTexte") << "pdv"
        << "" << QByteArray("---\ntags: x\n---\n\nTexte");
    // The added line must end in CR LF like its neighbours.
    QTest::newRow("CRLF page keeps its line ends")
        << QByteArray("---\r\ntype: chapitre\r\nstatut: à relire\r\n---\r\n\r\n# Le gardien\r\n")
        << "objectif"
        << "3000"
        << QByteArray("---\r\ntype: chapitre\r\nstatut: à relire\r\nobjectif: 3000\r\n---\r\n\r\n"
                      "# Le gardien\r\n");
    QTest::newRow("CRLF page, field rewritten")
        << QByteArray("---\r\nstatut: à relire\r\ntags: a\r\n---\r\n\r\nX") << "statut"
        << "fini" << QByteArray("---\r\nstatut: fini\r\ntags: a\r\n---\r\n\r\nX");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF---\ntags: a\n---\n\nTexte") << "pdv"
        << "Yann" << QByteArray("\xEF\xBB\xBF---\ntags: a\npdv: Yann\n---\n\nTexte");
    QTest::newRow("no front matter: a block in front, the text as it was")
        << QByteArray("# L'arrivée\n\nLe bateau.\n") << "resume"
        << "Arrivée" << QByteArray("---\nresume: Arrivée\n---\n\n# L'arrivée\n\nLe bateau.\n");
    // Two empty lines follow the new block: the first is the separator that the reader drops, the
    // second is the one the text opened with. With a single one the body would read back shorter.
    QTest::newRow("no front matter, CRLF, text opening on an empty line")
        << QByteArray("\r\nLe bateau.\r\n") << "statut"
        << "idée" << QByteArray("---\r\nstatut: idée\r\n---\r\n\r\n\r\nLe bateau.\r\n");
    QTest::newRow("no front matter, byte-order mark")
        << QByteArray("\xEF\xBB\xBFTexte") << "pdv"
        << "Anne" << QByteArray("\xEF\xBB\xBF---\npdv: Anne\n---\n\nTexte");
    // Dashes around a line without a field are text to the reader, so a new block goes in front
    // and nothing is inserted between them.
    QTest::newRow("scene breaks between dashes are text, not a block")
        << QByteArray("---\n* * *\n---\nTexte") << "pdv"
        << "Anne" << QByteArray("---\npdv: Anne\n---\n\n---\n* * *\n---\nTexte");
    // An existing block is filled as it stands: no empty line is added between its closing line
    // and the text.
    QTest::newRow("empty block") << QByteArray("---\n---\nTexte") << "statut"
                                 << "fini" << QByteArray("---\nstatut: fini\n---\nTexte");
    QTest::newRow("empty file") << QByteArray() << "statut"
                                << "fini" << QByteArray("---\nstatut: fini\n---\n\n");
    QTest::newRow("value with colons and quotes")
        << QByteArray("---\nresume: vieux\n---\n\nX") << "resume"
        << "Il dit : « non » et \"peut-être\": 'oui'"
        << QByteArray("---\nresume: Il dit : « non » et \"peut-être\": 'oui'\n---\n\nX");
    // CR and LF each become a space, so "deux\r\ntrois" ends up with two spaces between the words.
    QTest::newRow("line breaks in a value made spaces, ends trimmed")
        << QByteArray("---\n---\n") << "resume"
        << "  un\ndeux\r\ntrois  " << QByteArray("---\nresume: un deux  trois\n---\n");
    // The reader takes the last value of a repeated key, so changing the first line would have no
    // effect on what is read.
    QTest::newRow("a key written twice: the last line, the one read")
        << QByteArray("---\npdv: A\ntags: x\npdv: B\n---\n\nX") << "pdv"
        << "C" << QByteArray("---\npdv: A\ntags: x\npdv: C\n---\n\nX");
    // The accented letters are single E9 bytes, which are not valid UTF-8 here; they must not be
    // converted when the field is added.
    QTest::newRow("Windows-1252 page keeps its bytes")
        << QByteArray("---\ntags: \xE9t\xE9\n---\n\nL'\xE9t\xE9.\n") << "pdv"
        << "Anne" << QByteArray("---\ntags: \xE9t\xE9\npdv: Anne\n---\n\nL'\xE9t\xE9.\n");
    QTest::newRow("UTF-16 page stays UTF-16")
        << utf16le(u"---\r\ntags: été\r\n---\r\n\r\nTexte"_qs) << "statut"
        << "fini" << utf16le(u"---\r\ntags: été\r\nstatut: fini\r\n---\r\n\r\nTexte"_qs);
}

void tst_PageFields::withField()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    // The result is empty when the edit is refused, so it is checked before it is dereferenced.
    const std::optional<QByteArray> changed = ULPageFields::withField(before, key, value);
    QVERIFY(changed);
    QCOMPARE(*changed, after);

    // Read back: the field holds the value, every other field keeps its value and place, the
    // body is the same text.
    QString bodyBefore;
    QString bodyAfter;
    QStringList expected = fieldsOf(before, &bodyBefore);
    const QStringList read = fieldsOf(*changed, &bodyAfter);
    // The page holds the normalized value, not the one passed in, so the expected entry is built
    // from the normalized one.
    const QString normalized = ULPageFields::normalizedValue(value);
    const QString entry = key + u'=' + normalized;
    const auto it = std::find_if(expected.begin(), expected.end(),
                                 [&](const QString &e) { return e.startsWith(key + u'='); });
    // Three cases: a field already there is replaced in its place, an absent one with a value is
    // added at the end, and an absent one without a value leaves the list as it was.
    if (it != expected.end())
        *it = entry;
    else if (!normalized.isEmpty())
        expected << entry;
    QCOMPARE(read, expected);
    QCOMPARE(bodyAfter, bodyBefore);
}

void tst_PageFields::refused()
{
    // A UTF-16 file whose bytes do not read back to themselves (an odd byte at its end) and a
    // binary file would change elsewhere than in the field: refused.
    QByteArray lone = utf16le(u"---\n---\nX"_qs);
    lone.append('A');
    QVERIFY(!ULPageFields::withField(lone, QStringLiteral("pdv"), QStringLiteral("A")));
    // The length is given because the text holds a NUL: eight characters for the two dashed lines
    // and two more bytes. Without it the array would stop at the NUL.
    QVERIFY(!ULPageFields::withField(QByteArray("---\n---\n\0\x01", 10), QStringLiteral("pdv"),
                                     QStringLiteral("A")));
}

void tst_PageFields::writeField()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(ULFileSystem::makePath(root + u"/Livre"_qs));
    const QString page = root + u"/Livre/01 - Nuit.md"_qs;
    const QByteArray bytes("---\r\ntags: a\r\n---\r\n\r\nTexte\r\n");
    QVERIFY(ULFileSystem::writeFileAtomically(page, bytes));
    ULError error;
    // The notebook's root is passed along with the page, so that a page leading out of it can be
    // told apart, as tested below.
    QVERIFY(ULPageFields::writeField(page, root, QStringLiteral("statut"), QStringLiteral("fini"),
                                     &error));
    QByteArray read;
    QVERIFY(ULFileSystem::readFile(page, &read));
    QCOMPARE(read, QByteArray("---\r\ntags: a\r\nstatut: fini\r\n---\r\n\r\nTexte\r\n"));

    // A page that is a link out of the notebook is neither read nor written.
    QTemporaryDir outside;
    const QString secret = outside.path() + u"/secret.md"_qs;
    QVERIFY(ULFileSystem::writeFileAtomically(secret, "Texte"));
    // The first argument is the existing file and the second the link that points to it.
    QVERIFY(QFile::link(secret, root + u"/Livre/02 - Lien.md"_qs));
    QVERIFY(!ULPageFields::writeField(root + u"/Livre/02 - Lien.md"_qs, root,
                                      QStringLiteral("pdv"), QStringLiteral("A"), &error));
    QVERIFY(ULFileSystem::readFile(secret, &read));
    QCOMPARE(read, QByteArray("Texte"));
}

void tst_PageFields::statuses()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QByteArray projet("---\ntitre: Le Phare\nauteur: Claire\nformat: umberleaf-1\n---\n\n"
                            "Notes du roman.\n");
    QVERIFY(ULFileSystem::writeFileAtomically(root + u"/projet.md"_qs, projet));
    // A notebook whose projet.md has no "statuts" field gets the default list.
    QCOMPARE(ULPageStatuses::ofNotebook(root), ULPageStatuses::defaultStatuses());

    const QStringList mine{u"à écrire"_qs, u"brouillon"_qs, u"relu par Paul"_qs};
    QVERIFY(ULPageStatuses::write(root, mine));
    QCOMPARE(ULPageStatuses::ofNotebook(root), mine);
    QByteArray read;
    QVERIFY(ULFileSystem::readFile(root + u"/projet.md"_qs, &read));
    QCOMPARE(read, QByteArray("---\ntitre: Le Phare\nauteur: Claire\nformat: umberleaf-1\n"
                              "statuts: à écrire, brouillon, relu par Paul\n---\n\n"
                              "Notes du roman.\n"));

    // Written again, in another order, with a twin and a comma: one line, changed in place.
    QVERIFY(ULPageStatuses::write(root, {u"fini"_qs, u"Fini"_qs, u"a, b"_qs}));
    // "Fini" is dropped as a twin of "fini", since case does not count and the first is kept. The
    // list is separated by commas, so the comma inside "a, b" becomes a blank, which gives two
    // blanks in a row.
    QCOMPARE(ULPageStatuses::ofNotebook(root), (QStringList{u"fini"_qs, u"a  b"_qs}));
    QVERIFY(ULFileSystem::readFile(root + u"/projet.md"_qs, &read));
    QVERIFY(read.contains("format: umberleaf-1\nstatuts: fini, a  b\n---\n\nNotes du roman.\n"));
    // A field emptied by hand is no list: the default one again.
    QCOMPARE(ULPageStatuses::fromField(QString()), ULPageStatuses::defaultStatuses());
}

void tst_PageFields::target_data()
{
    QTest::addColumn<QString>("field");
    // Qt Test checks the type of each value against its column, so the numbers below are wrapped
    // in qint64; a bare 2500 would be an int.
    QTest::addColumn<qint64>("target");
    QTest::newRow("plain") << "2500" << qint64(2500);
    QTest::newRow("thousands apart") << u"2 500"_qs << qint64(2500);
    QTest::newRow("narrow no-break space") << u"2\u202F500"_qs << qint64(2500);
    // Reading stops at the first word after the digits.
    QTest::newRow("with a word") << "3000 mots" << qint64(3000);
    QTest::newRow("empty") << "" << qint64(0);
    // The number must come first; otherwise the result is 0, the same as for an empty field.
    QTest::newRow("words first") << "environ 3000" << qint64(0);
    // Twenty digits do not fit in a qint64, and the result is then 0 rather than the largest
    // value.
    QTest::newRow("absurd") << "99999999999999999999" << qint64(0);
}

void tst_PageFields::target()
{
    QFETCH(QString, field);
    QFETCH(qint64, target);
    QCOMPARE(ULPageFields::targetOfField(field), target);
}

QTEST_GUILESS_MAIN(tst_PageFields)
#include "tst_pagefields.moc"
