/*
 * Exercises a notebook page as an object built from a path and a section: the title and number
 * read from its file name, its tags, its text in several encodings, and its saving. A function
 * ending in _data fills a table, and QtTest runs the function of the same base name once for each
 * row. The tests on disk mostly put raw bytes in place, go through ULProjectItem, then compare raw
 * bytes or directory listings, so that a wrong decoding can't be hidden by an equally wrong
 * encoding. Simple reads and saves share one temporary folder, while tests that list a folder or
 * place links in it make their own.
 */
#include "PageBodies.h"
#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULProjectItem.h"
#include "ULTestFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// A byte of a file name that is not UTF-8, as paths hold it.
static QChar Byte(int b)
{
    // Byte(0xE9) gives U+DCE9, a low surrogate without a high one before it. Valid UTF-8 can't
    // produce a lone surrogate, so such a mark can't be mistaken for a character of the name.
    // Bytes below 0x80 are ASCII and don't need it.
    return QChar(char16_t(0xDC00 + b));
}

class tst_ProjectItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and again before each data row, so a test that
    // switches to English can't change the titles or error texts expected by the next one.
    void init() { ULLocalization::setCurrentLanguage(u"fr"_qs); }

    void titleAndNumber_data();
    void titleAndNumber();
    void chapterTitleInEnglish();
    void fileName_data();
    void fileName();
    void normalizedTags_data();
    void normalizedTags();
    void tagsFromString_data();
    void tagsFromString();
    void readTags_data();
    void readTags();
    void readContents_data();
    void readContents();
    void readContentsOfMissingFile();
    void bodyRoundTripOnDisk_data();
    void bodyRoundTripOnDisk();
    void pathBytes_data();
    void pathBytes();
    void nameNotUTF8OnDisk();
    void systemErrorTexts_data();
    void systemErrorTexts();
    void writeContentsIsAtomic();
    void writeContentsFailureKeepsOldFile();
    void writeContentsKeepsPermissionsAndLinks();
    void writeContentsWithin_data();
    void writeContentsWithin();
    void sameFile_data();
    void sameFile();
    void description();

private:
    // Lives as long as the test object, so a page.md written by one row is still there for the
    // next. A test that uses it must write its file first, or ask for a name that no test creates,
    // such as absent.md.
    QTemporaryDir m_dir;
};

void tst_ProjectItem::titleAndNumber_data()
{
    QTest::addColumn<QString>("fileName");
    // An index into ULAllSections, which the test turns back into a ULSection. The rows use 0 for
    // the book, 1 for the characters and 4 for the notes.
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("number");

    QTest::newRow("book: numbered") << "1 - Départ.md" << qint64(0) << "Départ" << qint64(1);
    QTest::newRow("book: leading blank and em dash")
        << " 04—Nuit.md" << qint64(0) << "Nuit" << qint64(4);
    QTest::newRow("book: en dash") << "05 – Aube.md" << qint64(0) << "Aube" << qint64(5);
    // Nothing is left for a title once the digits are taken, so the title is made from the number
    // in the current language, without its leading zeros.
    QTest::newRow("book: number alone") << "0042.md" << qint64(0) << "Chapitre 42" << qint64(42);
    QTest::newRow("book: underscore") << "7_Retour.md" << qint64(0) << "Retour" << qint64(7);
    QTest::newRow("book: full stop") << "3. Fin.md" << qint64(0) << "Fin" << qint64(3);
    QTest::newRow("book: unnumbered") << "Prologue.md" << qint64(0) << "Prologue" << qint64(0);
    // A blank alone is enough to end the number, so a title that really begins with digits loses
    // them: "2 ans après" becomes number 2 and "ans après".
    QTest::newRow("book: title beginning with digits")
        << "2 ans après.md" << qint64(0) << "ans après" << qint64(2);
    // The prefix is still cut from the title, but 0 is also what an unnumbered page gives, so the
    // two can't be told apart by number.
    QTest::newRow("book: zero prefix is no number")
        << "00 - Avant.md" << qint64(0) << "Avant" << qint64(0);
    QTest::newRow("book: only the last extension goes")
        << "12 - a.b.md" << qint64(0) << "a.b" << qint64(12);
    // Only one separator is taken after the digits. The second hyphen and what follows it belong
    // to the title.
    QTest::newRow("book: two separators keep the second")
        << "3 -- Fuite.md" << qint64(0) << "- Fuite" << qint64(3);
    // U+0661 and U+0662 are the digits 1 and 2, so the parser must use the Unicode value of a
    // digit and not its distance from '0'.
    QTest::newRow("book: arabic-indic digits are digits")
        << "\u0661\u0662 - Nuit.md" << qint64(0) << "Nuit" << qint64(12);
    // The digits go far past 9223372036854775807, the largest qint64. The result must stop there:
    // wrapping round could give a negative number, and a failed conversion giving 0 would read as
    // unnumbered.
    QTest::newRow("book: huge number saturates") << "99999999999999999999999 - X.md" << qint64(0)
                                                 << "X" << std::numeric_limits<qint64>::max();
    QTest::newRow("characters: number stays in the title")
        << "07 - Marie.md" << qint64(1) << "07 - Marie" << qint64(0);
    QTest::newRow("notes: plain") << "Phares bretons.md" << qint64(4) << "Phares bretons"
                                  << qint64(0);
    // Bytes of an older system's Latin-1 name, kept in the path as U+DC80..U+DCFF.
    QTest::newRow("book: name not UTF-8 reads as Windows-1252")
        << u"01 - "_qs + Byte(0xE9) + u't' + Byte(0xE9) + u".md"_qs << qint64(0) << "été"
        << qint64(1);
    // U+1F480 is stored as D83D DC80 and U+1F4FF as D83D DCFF. Their second halves fall in the
    // range used for raw bytes, so only a low surrogate without its high half may be read as a
    // byte.
    QTest::newRow("notes: emoji whose second half looks like a byte")
        << "Crâne 💀 \U0001F4FF.md" << qint64(4) << "Crâne 💀 \U0001F4FF" << qint64(0);
    // Byte 0x80 tells the two encodings apart: it is the euro sign in Windows-1252 but a control
    // code in Latin-1.
    QTest::newRow("notes: name not UTF-8 reads as Windows-1252")
        << u"Caf"_qs + Byte(0xE9) + u' ' + Byte(0x80) + u".md"_qs << qint64(4) << "Café €"
        << qint64(0);
}

void tst_ProjectItem::titleAndNumber()
{
    QFETCH(QString, fileName);
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QString, title);
    QFETCH(qint64, number);
    // The test creates nothing at this path, and its folder isn't named after a section: title and
    // number come from the name alone, and the section from the argument.
    const auto item = ULProjectItem::itemWithPath(u"/carnet/dossier/"_qs + fileName, section);
    QCOMPARE(item->title(), title);
    QCOMPARE(item->number(), number);
    QCOMPARE(item->section(), section);
    QCOMPARE(item->filePath(), u"/carnet/dossier/"_qs + fileName);
}

void tst_ProjectItem::chapterTitleInEnglish()
{
    // Set before the item is made, so the test holds whether the title is worked out at
    // construction or at each call.
    ULLocalization::setCurrentLanguage(u"en"_qs);
    QCOMPARE(ULProjectItem::itemWithPath(u"/c/Livre/12.md"_qs, ULSection::Book)->title(),
             u"Chapter 12"_qs);
}

void tst_ProjectItem::fileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QString>("expected");

    // The number is padded to at least two digits, so 3 gives "03" while 120 in the next row keeps
    // its three.
    QTest::newRow("book: padded") << "Titre" << qint64(3) << qint64(0) << "03 - Titre.md";
    QTest::newRow("book: three digits") << "Titre" << qint64(120) << qint64(0) << "120 - Titre.md";
    QTest::newRow("book: number 0 has no prefix")
        << "Annexe" << qint64(0) << qint64(0) << "Annexe.md";
    // Outside the book, digits at the start of a name are read as part of the title. A prefix
    // written here would come back as the title "04 - Marie".
    QTest::newRow("other section ignores the number")
        << "Marie" << qint64(4) << qint64(1) << "Marie.md";
}

void tst_ProjectItem::fileName()
{
    QFETCH(QString, title);
    QFETCH(qint64, number);
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QString, expected);
    QCOMPARE(ULProjectItem::fileNameForTitle(title, number, section), expected);
}

void tst_ProjectItem::normalizedTags_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("expected");

    // Tags are stored on one line with commas between them, so a comma within a tag would split it
    // in two when read back.
    QTest::newRow("comma inside a tag") << QStringList{"a,b"} << QStringList{"a b"};
    QTest::newRow("first letter case wins")
        << QStringList{"Le phare", "le phare", "LE PHARE"} << QStringList{"Le phare"};
    QTest::newRow("trimmed, empties dropped")
        << QStringList{"  Yann\n", "", " \t "} << QStringList{"Yann"};
    // Trimming comes before commas are replaced. In the other order the blank left by the comma
    // would be trimmed too, giving "Paris".
    QTest::newRow("comma at an end leaves a blank")
        << QStringList{"Paris,"} << QStringList{"Paris "};
    // Folding only A to Z would keep both spellings, so the comparison has to fold accented
    // letters as well.
    QTest::newRow("accented duplicates by lower case")
        << QStringList{"Élise", "élise"} << QStringList{"Élise"};
}

void tst_ProjectItem::normalizedTags()
{
    QFETCH(QStringList, tags);
    QFETCH(QStringList, expected);
    QCOMPARE(ULProjectItem::normalizedTags(tags), expected);
}

void tst_ProjectItem::tagsFromString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("printed");

    QTest::newRow("mixed case duplicates and empties")
        << " Paris, paris ,Lyon,, " << QStringList{"Paris", "Lyon"} << "Paris, Lyon";
    // The printed form may be null or empty here, as QString's == holds the two equal.
    QTest::newRow("null value") << QString() << QStringList{} << "";
    QTest::newRow("single tag") << "Yann" << QStringList{"Yann"} << "Yann";
}

void tst_ProjectItem::tagsFromString()
{
    QFETCH(QString, value);
    QFETCH(QStringList, tags);
    QFETCH(QString, printed);
    QCOMPARE(ULProjectItem::tagsFromString(value), tags);
    // Starts from the expected tags and not from the parsed ones, so that each direction is
    // checked apart from the other.
    QCOMPARE(ULProjectItem::stringFromTags(tags), printed);
}

void tst_ProjectItem::readTags_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("tags");

    QTest::newRow("no front matter") << QByteArray("# Titre\n\ntags: a\n") << QStringList{};
    // Without a closing line the whole text is body, and its "tags:" line counts for nothing.
    QTest::newRow("opening but no closing line")
        << QByteArray("---\ntags: a, b\n\nTexte") << QStringList{};
    QTest::newRow("tags field") << QByteArray("---\ntype: note\ntags: Yann, le phare\n---\n\nX")
                                << QStringList{"Yann", "le phare"};
    // The carriage return must go with the line end. Otherwise the tag would be "Yann\r", and
    // "---\r" wouldn't match an opening or closing line.
    QTest::newRow("CR LF file") << QByteArray("---\r\ntags: Yann\r\n---\r\n\r\nX")
                                << QStringList{"Yann"};
    QTest::newRow("closing line at end of file")
        << QByteArray("---\ntags: a\n---") << QStringList{"a"};
    QTest::newRow("key in capitals") << QByteArray("---\nTAGS: a\n---\n") << QStringList{"a"};
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF---\ntags: é\n---\n") << QStringList{u"é"_qs};
    // The length is given because the text holds zero bytes, at which a QByteArray made from a
    // plain C string would stop. There are 17 two-byte units, the mark included, hence 34.
    QTest::newRow("UTF-16 with byte-order mark")
        << QByteArray("\xFF\xFE-\0-\0-\0\n\0t\0a\0g\0s\0:\0 \0\xE9\0\n\0-\0-\0-\0\n\0", 34)
        << QStringList{u"é"_qs};
    // 0xC9 opens a two-byte UTF-8 sequence, but the "l" after it can't continue one, so the byte
    // is read as É.
    QTest::newRow("Windows-1252 header")
        << QByteArray("---\ntags: \xC9lise\n---\n\nX") << QStringList{u"Élise"_qs};
    // The header is plain ASCII, so its tags must come out the same although the body holds a byte
    // that isn't UTF-8.
    QTest::newRow("UTF-8 header, Latin-1 body decides as a whole")
        << QByteArray("---\ntags: a\n---\n\ncaf\xE9") << QStringList{"a"};
    // The line of four hyphens leaves the block open, so both "tags:" lines belong to it and the
    // later one wins. Had it closed the block, the result would be "a".
    QTest::newRow("four hyphens are not a closing line")
        << QByteArray("---\ntags: a\n----\ntags: b\n---\n") << QStringList{"b"};
    // A block that ends far beyond the first chunk read.
    QTest::newRow("long front matter")
        << QByteArray("---\n" + QByteArray("x: ").append(QByteArray(20000, 'y')) +
                      "\ntags: loin\n---\n")
        << QStringList{"loin"};
}

void tst_ProjectItem::readTags()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, tags);
    // Each row replaces the same file and makes a new item, so no text or tags of the previous row
    // can be returned.
    const QString path = m_dir.filePath(u"page.md"_qs);
    QVERIFY(writeBytes(path, bytes));
    QCOMPARE(ULProjectItem::itemWithPath(path, ULSection::Notes)->readTags(), tags);
}

void tst_ProjectItem::readContents_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The final e is written \x65 because a hexadecimal escape takes every hex digit that follows:
    // "\xA9e" would be read as a single escape.
    QTest::newRow("UTF-8") << QByteArray("L'arriv\xC3\xA9\x65") << u"L'arrivée"_qs;
    QTest::newRow("UTF-8 byte-order mark is not text")
        << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9") << u"été"_qs;
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFE\xE9\0t\0\xE9\0", 8) << u"été"_qs;
    QTest::newRow("UTF-16 BE with mark") << QByteArray("\xFE\xFF\0\xE9\0t\0\xE9", 8) << u"été"_qs;
    // This mark begins with FF FE, which is also the UTF-16 LE mark, so the longer one has to be
    // tried first. Read as UTF-16, the file would give é between two null characters.
    QTest::newRow("UTF-32 LE with mark") << QByteArray("\xFF\xFE\0\0\xE9\0\0\0", 8) << u"é"_qs;
    QTest::newRow("Windows-1252, never U+FFFD")
        << QByteArray("\xC9t\xE9 \x85 \x80 \x9C") << u"Été … € œ"_qs;
    QTest::newRow("truncated UTF-8 sequence is not UTF-8")
        << QByteArray("caf\xC3") << u"caf\u00C3"_qs;
    // A lenient decoder would turn C0 AF into "/". The strict rule refuses it, and each byte is
    // read by itself as Windows-1252.
    QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xC0\xAF") << u"\u00C0\u00AF"_qs;
    // One stray byte no longer turns every accent of the page into two letters.
    QTest::newRow("one stray byte among UTF-8 accents")
        << QByteArray("\xC3\xA9t\xC3\xA9 \xFF \xC3\xA9t\xC3\xA9") << u"été ÿ été"_qs;
    QTest::newRow("stray Windows-1252 punctuation among UTF-8")
        << QByteArray("\xC2\xAB Oui \x85 \xC2\xBB \x80") << u"« Oui … » €"_qs;
    QTest::newRow("truncated sequence at the end of UTF-8")
        << QByteArray("\xC3\xA9t\xC3") << u"ét\u00C3"_qs;
    // E2 82 lacks its third byte, so it gives â and U+201A. The blank after it is kept, and the
    // complete E2 82 AC then decodes to the euro sign.
    QTest::newRow("sequence cut short inside UTF-8")
        << QByteArray("\xE2\x82 \xE2\x82\xAC") << u"\u00E2\u201A \u20AC"_qs;
    QTest::newRow("overlong form among UTF-8, byte by byte")
        << QByteArray("\xC3\xA9 \xC0\xAF \xE0\x80\xAF") << u"é \u00C0\u00AF \u00E0\u20AC\u00AF"_qs;
    // ED A0 80 would decode to U+D800, half of a surrogate pair and not a character. The three
    // bytes become í, a no-break space and €.
    QTest::newRow("encoded surrogate among UTF-8, byte by byte")
        << QByteArray("\xC3\xA9 \xED\xA0\x80") << u"é \u00ED\u00A0\u20AC"_qs;
    // F4 90 80 80 would be U+110000, one past the last code point. Windows-1252 assigns nothing to
    // 0x90, which is kept as U+0090.
    QTest::newRow("past U+10FFFF among UTF-8, byte by byte")
        << QByteArray("\xF0\x9F\x98\x80 \xF4\x90\x80\x80")
        << u"\U0001F600 \u00F4\u0090\u20AC\u20AC"_qs;
    // A UTF-8 mark doesn't make the reading strict: the stray FF still becomes ÿ, and the rest
    // isn't refused.
    QTest::newRow("UTF-8 mark then a stray byte")
        << QByteArray("\xEF\xBB\xBF\xC3\xA9\xFF") << u"éÿ"_qs;
    QTest::newRow("empty file") << QByteArray() << QString();
}

void tst_ProjectItem::readContents()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(u"page.md"_qs);
    QVERIFY(writeBytes(path, bytes));
    const auto item = ULProjectItem::itemWithPath(path, ULSection::Notes);
    const std::optional<QString> read = item->readContents();
    // An empty file must still give a value, an empty string. An optional without a value is kept
    // for a failed read.
    QVERIFY(read);
    QCOMPARE(*read, text);
    QVERIFY(!read->contains(QChar(QChar::ReplacementCharacter)));

    // Whatever it was read from, it goes back as UTF-8.
    QVERIFY(item->writeContents(*read));
    // Neither the old encoding nor its mark is put back: the 8 bytes of "été" in UTF-16 return as
    // the 5 bytes C3 A9 74 C3 A9.
    QCOMPARE(readBytes(path), read->toUtf8());
}

void tst_ProjectItem::readContentsOfMissingFile()
{
    const auto item =
        ULProjectItem::itemWithPath(m_dir.filePath(u"absent.md"_qs), ULSection::Notes);
    ULError error;
    QVERIFY(!item->readContents(&error));
    QCOMPARE(error.code, ENOENT);
    QCOMPARE(error.description, item->filePath() + u": Fichier ou dossier introuvable"_qs);
    // readTags is called without an error to fill, so a page that can't be read looks the same as
    // one without tags.
    QVERIFY(item->readTags().isEmpty());
}

void tst_ProjectItem::bodyRoundTripOnDisk_data()
{
    // The rows must supply the columns "body" and "expected", which the test fetches by name.
    addPageBodyRows();
}

// What the page composer writes, saved and opened again, gives the writer's text back.
void tst_ProjectItem::bodyRoundTripOnDisk()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    const auto item = ULProjectItem::itemWithPath(m_dir.filePath(u"page.md"_qs), ULSection::Notes);
    const ULFrontMatter::Fields values{{u"tags"_qs, u"nuit"_qs}};
    // The values hold a tag in both passes, but the keys decide what is written. The first pass
    // must read back no keys at all, and the second saves over its file.
    for (const QStringList &keys : {QStringList(), QStringList{u"tags"_qs}}) {
        QVERIFY(item->writeContents(ULFrontMatter::stringWithKeys(keys, values, body)));
        const std::optional<QString> text = item->readContents();
        QVERIFY(text);
        QString readBody;
        QStringList readKeys;
        ULFrontMatter::fieldsFromString(*text, &readBody, &readKeys);
        QCOMPARE(readBody, expected);
        QCOMPARE(readKeys, keys);
    }
}

void tst_ProjectItem::pathBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");

    QTest::newRow("UTF-8") << QByteArray("/c/Livre/01 - \xC3\xA9t\xC3\xA9.md")
                           << u"/c/Livre/01 - été.md"_qs;
    QTest::newRow("Latin-1 bytes")
        << QByteArray("/c/Livre/01 - \xE9t\xE9.md")
        << u"/c/Livre/01 - "_qs + Byte(0xE9) + u't' + Byte(0xE9) + u".md"_qs;
    QTest::newRow("UTF-8 beside a stray byte")
        << QByteArray("\xC3\xA9\xFF\xF0\x9F\x98\x80") << u"é"_qs + Byte(0xFF) + u"\U0001F600"_qs;
    // The encoder has to take D83D DC80 as a pair and write its four bytes before it meets the
    // lone U+DCE9, which becomes the single byte E9.
    QTest::newRow("emoji whose second half looks like a byte")
        << QByteArray("\xF0\x9F\x92\x80\xE9") << u"💀"_qs + Byte(0xE9);
    QTest::newRow("cut sequence") << QByteArray("a\xE2\x82") << u"a"_qs + Byte(0xE2) + Byte(0x82);
    // Decoded leniently, these three bytes would give U+DCE9, the mark for the single byte E9.
    // Encoding would then yield another name, so each byte gets its own mark.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xED\xB3\xA9") << QString(Byte(0xED)) + Byte(0xB3) + Byte(0xA9);
    // Read as "/", these two bytes would add a separator to the path and lead to another file.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QString(Byte(0xC0)) + Byte(0xAF);
}

// Every name the system lists comes back to its own bytes, so that it opens.
void tst_ProjectItem::pathBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QCOMPARE(ULFileSystem::decodedPath(bytes), path);
    QCOMPARE(ULFileSystem::encodedPath(path), bytes);
}

void tst_ProjectItem::nameNotUTF8OnDisk()
{
    QTemporaryDir dir;
    // Built from bytes and opened with the system call, since the name holds a byte that ordinary
    // encoding of a QString to UTF-8 wouldn't produce. The file system must accept such names.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/Caf\xE9.md";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "ancien", 6), ssize_t(6));
    ::close(fd);

    QList<ULFileSystem::Entry> listed;
    QVERIFY(ULFileSystem::listDirectory(dir.path(), &listed));
    QCOMPARE(listed.size(), 1);
    const auto item =
        ULProjectItem::itemWithPath(dir.path() + u'/' + listed.first().name, ULSection::Notes);
    QCOMPARE(item->title(), u"Café"_qs);
    QCOMPARE(item->readContents(), u"ancien"_qs);
    QVERIFY(item->writeContents(u"---\ntags: nuit\n---\n\nnouveau"_qs));
    QCOMPARE(item->readTags(), QStringList{u"nuit"_qs});
    QByteArray bytes;
    // The item's path holds a mark for the byte E9, so it goes through ULFileSystem, whose paths
    // use that form.
    QVERIFY(ULFileSystem::readFile(item->filePath(), &bytes));
    QCOMPARE(bytes, QByteArray("---\ntags: nuit\n---\n\nnouveau"));
    // The list still holds the entry of the first call, so a size of 1 also shows that
    // listDirectory doesn't append to what it is given.
    QVERIFY(ULFileSystem::listDirectory(dir.path(), &listed));
    QCOMPARE(listed.size(), 1); // saved in place, nothing beside it
    QCOMPARE(ULFileSystem::encodedPath(listed.first().name), QByteArray("Caf\xE9.md"));
}

void tst_ProjectItem::systemErrorTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text");

    QTest::newRow("fr: no space") << "fr" << ENOSPC
                                  << "/c/a.md: Il n'y a plus de place sur le disque";
    QTest::newRow("en: no space") << "en" << ENOSPC
                                  << "/c/a.md: There's no space left on the disk";
    QTest::newRow("fr: quota") << "fr" << EDQUOT
                               << "/c/a.md: Le quota d'espace disque est dépassé";
    QTest::newRow("fr: permission") << "fr" << EACCES << "/c/a.md: Permission refusée";
    // The system's own English text for EPERM is "Operation not permitted", but here it shares the
    // wording used for a refused permission.
    QTest::newRow("en: operation not permitted") << "en" << EPERM << "/c/a.md: Permission denied";
    QTest::newRow("fr: read-only") << "fr" << EROFS << "/c/a.md: Le disque est en lecture seule";
    QTest::newRow("en: not found") << "en" << ENOENT << "/c/a.md: No such file or folder";
    QTest::newRow("fr: input/output")
        << "fr" << EIO << "/c/a.md: Erreur de lecture ou d'écriture sur le disque";
    QTest::newRow("en: too many links") << "en" << EMLINK << "/c/a.md: Too many links";
    QTest::newRow("fr: link loop") << "fr" << ELOOP << "/c/a.md: Trop de liens symboliques";
    QTest::newRow("en: name too long") << "en" << ENAMETOOLONG << "/c/a.md: Name too long";
    QTest::newRow("fr: not a folder") << "fr" << ENOTDIR << "/c/a.md: N'est pas un dossier";
    QTest::newRow("en: is a folder") << "en" << EISDIR << "/c/a.md: Is a folder";
    QTest::newRow("fr: exists") << "fr" << EEXIST
                                << "/c/a.md: Un fichier ou dossier de ce nom existe déjà";
    // A code without a text of its own falls back on strerror, which follows the locale of the
    // process and not the chosen language. The expected text is therefore asked from the system
    // too.
    QTest::newRow("fr: others keep the system's text")
        << "fr" << EINVAL << u"/c/a.md: "_qs + QString::fromLocal8Bit(strerror(EINVAL));
}

void tst_ProjectItem::systemErrorTexts()
{
    QFETCH(QString, language);
    QFETCH(int, err);
    QFETCH(QString, text);
    // Must come before the error is made, because the description is a finished text held in the
    // error.
    ULLocalization::setCurrentLanguage(language);
    const ULError error = ULError::system(err, u"/c/a.md"_qs);
    QCOMPARE(error.description, text);
    QCOMPARE(error.code, err);
}

void tst_ProjectItem::writeContentsIsAtomic()
{
    // A folder of its own, so that the listing at the end can demand the page and nothing else.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Chapitre.md"_qs);
    QVERIFY(writeBytes(path, "ancien"));
    const auto item = ULProjectItem::itemWithPath(path, ULSection::Book);
    QVERIFY(item->writeContents(u"nouveau « texte »\n"_qs));
    QCOMPARE(readBytes(path), u"nouveau « texte »\n"_qs.toUtf8());
    // No temporary file is left beside the page.
    QCOMPARE(entries(dir.path()), QStringList{u"Chapitre.md"_qs});
}

void tst_ProjectItem::writeContentsFailureKeepsOldFile()
{
    QTemporaryDir dir;
    // The page's folder was replaced by a file (a stick pulled out and another one put in).
    const QString folder = dir.filePath(u"Livre"_qs);
    // "Livre" is a plain file, so any path that goes through it fails with ENOTDIR.
    QVERIFY(writeBytes(folder, "pas un dossier"));
    ULError error;
    auto item = ULProjectItem::itemWithPath(folder + u"/01 - A.md"_qs, ULSection::Book);
    QVERIFY(!item->writeContents(u"texte"_qs, &error));
    QCOMPARE(error.code, ENOTDIR);
    QVERIFY(!error.description.isEmpty());
    QCOMPARE(error.description, item->filePath() + u": N'est pas un dossier"_qs);

    // A page whose name is a folder: the write fails and the folder's content is untouched.
    const QString page = dir.filePath(u"page.md"_qs);
    QVERIFY(QDir().mkpath(page));
    QVERIFY(writeBytes(page + u"/dedans.md"_qs, "garde"));
    item = ULProjectItem::itemWithPath(page, ULSection::Notes);
    // The same error object serves all three cases, so each failed save has to replace the code
    // left by the one before.
    QVERIFY(!item->writeContents(u"texte"_qs, &error));
    QCOMPARE(error.code, EISDIR);
    QCOMPARE(readBytes(page + u"/dedans.md"_qs), QByteArray("garde"));
    // The inner parentheses keep the comma between the braces from being taken as one that
    // separates the macro's arguments.
    QCOMPARE(entries(dir.path()), (QStringList{u"Livre"_qs, u"page.md"_qs}));

    // A name longer than the file system allows.
    item = ULProjectItem::itemWithPath(dir.filePath(QString(300, u'x') + u".md"_qs),
                                       ULSection::Notes);
    // The name has 303 bytes, where Linux file systems commonly allow 255.
    QVERIFY(!item->writeContents(u"texte"_qs, &error));
    QCOMPARE(error.code, ENAMETOOLONG);
    QCOMPARE(entries(dir.path()), (QStringList{u"Livre"_qs, u"page.md"_qs}));
}

void tst_ProjectItem::writeContentsKeepsPermissionsAndLinks()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(u"vrai.md"_qs);
    QVERIFY(writeBytes(real, "ancien"));
    // Owner-only access differs from the mode new files usually get, so a save that puts a new
    // file in place without copying the mode would show.
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    // Read back and not taken from the flags just set, since Qt also reports what the current user
    // may do.
    const QFile::Permissions before = QFile::permissions(real);
    const QString link = dir.filePath(u"lien.md"_qs);
    QVERIFY(QFile::link(real, link));
    // The save has to follow the link. Replacing the name lien.md itself would leave a plain file
    // there and the old text in vrai.md.
    QVERIFY(ULProjectItem::itemWithPath(link, ULSection::Notes)->writeContents(u"neuf"_qs));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(real), QByteArray("neuf"));
    QCOMPARE(QFile::permissions(real), before);
}

void tst_ProjectItem::writeContentsWithin_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code"); // 0: written; else the error code
    QTest::newRow("a link to a file outside the notebook")
        << "outside link" << int(ULErrorCode::OutsideNotebook);
    QTest::newRow("a section that is a link outside")
        << "outside section" << int(ULErrorCode::OutsideNotebook);
    QTest::newRow("a link to another page of the notebook") << "inside link" << 0;
    // Replacing a file by renaming another over it needs rights on the folder only, so the page's
    // own mode has to be respected separately.
    QTest::newRow("a file of mode 0444") << "0444" << int(EACCES);
    QTest::newRow("the notebook folder gone") << "notebook gone" << int(ENOENT);
}

void tst_ProjectItem::writeContentsWithin()
{
    QFETCH(QString, setup);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString root = dir.filePath(u"Carnet"_qs);
    const QString outside = dir.filePath(u"dehors.md"_qs);
    QVERIFY(writeBytes(outside, "à moi"));
    // Neither the notebook nor its section exists yet, so this relies on writeBytes making the
    // missing folders. Notes is left out because one of the setups needs that name for a link.
    QVERIFY(writeBytes(root + u"/Livre/01 - Vrai.md"_qs, "vrai"));
    QString page = root + u"/Notes/Page.md"_qs;
    // page is the path given to the item, and target the file its bytes would reach once links are
    // followed.
    QString target = page;
    if (setup == u"outside link") {
        QVERIFY(QDir().mkpath(root + u"/Notes"_qs));
        QVERIFY(QFile::link(outside, page));
        target = outside;
    } else if (setup == u"outside section") {
        // Notes leads to the folder that holds both the notebook and dehors.md. The page is then
        // an ordinary file seen through a linked folder, so checking the last part of the path
        // alone wouldn't find the link.
        QVERIFY(QFile::link(dir.path(), root + u"/Notes"_qs));
        page = root + u"/Notes/dehors.md"_qs;
        target = outside;
    } else if (setup == u"inside link") {
        QVERIFY(QDir().mkpath(root + u"/Notes"_qs));
        // A relative link is resolved from the folder that holds it, here Notes, hence the step up
        // before Livre.
        QVERIFY(QFile::link(u"../Livre/01 - Vrai.md"_qs, page));
        target = root + u"/Livre/01 - Vrai.md"_qs;
    } else {
        QVERIFY(writeBytes(page, "protégé"));
        if (setup == u"0444")
            QVERIFY(QFile::setPermissions(page,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        else
            QVERIFY(QDir().rename(root, dir.filePath(u"ailleurs"_qs)));
    }
    // Taken after the setup, when the file has its final place. With the notebook renamed away,
    // nothing is at target and this stays empty.
    const QByteArray before = QFile::exists(target) ? readBytes(target) : QByteArray();

    ULError error;
    const bool written = ULProjectItem::itemWithPath(page, ULSection::Notes)
                             ->writeContentsWithin(u"écrit"_qs, root, &error);
    QCOMPARE(written, code == 0);
    if (written) {
        QCOMPARE(readBytes(target), QByteArray("écrit"));
        // The one row that succeeds saves through a link, which must still be a link afterwards.
        QVERIFY(QFileInfo(page).isSymLink());
        return;
    }
    QCOMPARE(error.code, code);
    QVERIFY(!error.description.isEmpty());
    if (QFile::exists(target))
        QCOMPARE(readBytes(target), before);
    QCOMPARE(readBytes(outside), QByteArray("à moi"));
    // isSymLink looks at the last part of the path only, so it is true for "outside link" and
    // false for "outside section", where the folder is the link.
    QCOMPARE(QFileInfo(page).isSymLink(), setup.startsWith(u"outside link"));
}

void tst_ProjectItem::sameFile_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("equal paths") << "/c/Livre/a.md"
                                 << "/c/Livre/a.md" << true;
    QTest::newRow("dot segments") << "/c/Notes/../Livre/./a.md"
                                  << "/c/Livre/a.md" << true;
    QTest::newRow("letter case differs") << "/c/Livre/A.md"
                                         << "/c/Livre/a.md" << false;
    QTest::newRow("different files") << "/c/Livre/a.md"
                                     << "/c/Livre/b.md" << false;
    // Were both bytes replaced by U+FFFD, the two names would become equal and one page would pass
    // for the other.
    QTest::newRow("names of different bytes that are not UTF-8")
        << u"/c/Livre/"_qs + Byte(0xE9) + u".md"_qs << u"/c/Livre/./"_qs + Byte(0xE8) + u".md"_qs
        << false;
    QTest::newRow("the same name that is not UTF-8")
        << u"/c/Notes/../Livre/"_qs + Byte(0xE9) + u".md"_qs
        << u"/c/Livre//"_qs + Byte(0xE9) + u".md"_qs << true;
}

void tst_ProjectItem::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const auto first = ULProjectItem::itemWithPath(a, ULSection::Book);
    const auto second = ULProjectItem::itemWithPath(b, ULSection::Book);
    // The paths in the table aren't created, so the answer has to come from their cleaned text:
    // "/c/Notes/../Livre/./a.md" becomes "/c/Livre/a.md".
    QCOMPARE(first->isSameFileAsItem(second.get()), same);
    QVERIFY(first->isSameFileAsItem(first.get()));
    QVERIFY(!first->isSameFileAsItem(nullptr));
}

void tst_ProjectItem::description()
{
    QCOMPARE(
        ULProjectItem::itemWithPath(u"/c/Lieux/Lampaul.md"_qs, ULSection::Places)->description(),
        u"<ULProjectItem Lampaul (2)>"_qs);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ProjectItem)
#include "tst_projectitem.moc"
