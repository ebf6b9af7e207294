/*
 * Builds a tree of notebook folders under one root, with one family of awkward input in each, and
 * returns a list saying what every folder holds and whether it should open. generate() drives it:
 * it writes the outside folder, then alternates between a builder that writes a notebook and a
 * call that records it. The builders rest on a few thin wrappers over system calls, which end the
 * process at the first failure, so a finished run means a complete corpus. One seeded random
 * generator is passed from builder to builder, which makes the bytes depend on the order of the
 * calls. Some entries end up without permissions, so unlock() has to run before the tree is
 * deleted.
 */
#include "HostileCorpus.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HostileCorpus {

namespace {

// Paths are bytes here: some names of the corpus are not valid UTF-8 and must reach the file
// system exactly as written.
using Path = QByteArray;

// byteOrderMarks() and lineEnds() derive their variants from this text, so it has to keep plain LF
// line ends and carry no mark of its own.
const QByteArray Metadata = "---\ntitre: Carnet hostile\nauteur: Anne\ncreation: 2024-03-01\n"
                            "format: umberleaf-1\n---\n\nDes notes.\n";

// A literal that may hold NUL bytes, all of it.
template <size_t N> QByteArray raw(const char (&text)[N])
{
    // N counts the NUL that ends the literal, hence N - 1: raw("\xFF\xFE\0\0") has N = 5 and gives
    // 4 bytes. Building from a plain char pointer would stop at the first NUL instead.
    return QByteArray(text, qsizetype(N - 1));
}

// Does not return, because qFatal() ends the process. The callers rely on that: put() goes on to
// use its descriptor without a second check.
void fail(const Path &path, const char *what)
{
    qFatal("hostile corpus: cannot %s %s", what, path.constData());
}

// Makes one level, so the parent has to exist already. A path that is already there is accepted.
void folder(const Path &path)
{
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
        fail(path, "make the folder");
}

// Creates or replaces a file. The length comes from the array, so NUL bytes are written like any
// others. Replacing matters: byteOrderMarks() and lineEnds() write a second projet.md over the one
// from notebook().
void put(const Path &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(path, "create");
    qsizetype done = 0;
    // write() may take fewer bytes than it was offered, so the loop resumes at the offset reached.
    // An empty array skips the loop and leaves a file of zero bytes.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // Zero counts as a failure too; otherwise a write that makes no progress would loop for
        // ever.
        if (n <= 0)
            fail(path, "write");
        done += n;
    }
    ::close(fd);
}

// The target is stored as given and is not looked up, which is what allows dangling and
// self-referring links. A path that already exists makes it fail.
void symbolicLink(const QByteArray &target, const Path &path)
{
    if (::symlink(target.constData(), path.constData()) != 0)
        fail(path, "link");
}

// A notebook folder with a sound projet.md and, unless told otherwise, its five sections.
Path notebook(const Path &root, const char *name, bool sections = true)
{
    const Path nb = root + '/' + name;
    folder(nb);
    put(nb + "/projet.md", Metadata);
    // With sections set to false the caller can put something other than a folder in a section's
    // place, as sectionLinkLoop() does.
    if (sections) {
        // The builders write into these folders by name and put() creates no parents, so the names
        // here and in the builders have to agree.
        for (const char *s : {"Livre", "Personnages", "Lieux", "Fiches", "Notes"})
            folder(nb + '/' + s);
    }
    return nb;
}

// Writes the two bytes of each UTF-16 code unit without adding a mark. For é (U+00E9) that is E9
// 00 in little-endian order and 00 E9 in big-endian order; a character above U+FFFF passes through
// as its two surrogates.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

QByteArray utf32le(const QString &text)
{
    QByteArray out;
    // toUcs4() joins surrogate pairs first, so 🐉 (U+1F409) becomes the single group 09 F4 01 00.
    for (char32_t u : text.toUcs4()) {
        for (int shift = 0; shift < 32; shift += 8)
            out += char((u >> shift) & 0xFF);
    }
    return out;
}

// Takes one draw per byte, with 256 as an excluded upper bound. Changing a size therefore also
// changes whatever is drawn later from the same generator.
QByteArray randomBytes(QRandomGenerator &random, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(random.bounded(256));
    return out;
}

const char *const Words[] = {"la",       "marée",    "montait", "sur",   "l'île",  "où",
                             "Anne",     "guettait", "le",      "phare", "éteint", "depuis",
                             "l'été",    "dernier",  "et",      "Yann",  "ramait", "vers",
                             "Ouessant", "sous",     "pluie",   "grise", "œil",    "ça"};

// Prose with every construct of the converter, to the requested size.
QByteArray prose(QRandomGenerator &random, qsizetype size)
{
    QByteArray out;
    // The size is tested between paragraphs, so the last one overshoots it. The longest kind stays
    // well below the spare 4096 bytes, which avoids a late reallocation of a large buffer.
    out.reserve(size + 4096);
    out += "---\ntype: chapitre\ntags: énorme, Anne, Yann\n---\n\n";
    int paragraph = 0;
    while (out.size() < size) {
        // The switch sees the value before the increment, so the first block is a heading numbered
        // 1 and the next heading, twelve blocks later, is numbered 13. Of every twelve blocks,
        // five are special constructs and seven are running text.
        switch (paragraph++ % 12) {
        case 0:
            out += "## Partie " + QByteArray::number(paragraph) + " ##\n\n";
            break;
        case 3:
            out += "> Une citation *en italique*\n> sur deux lignes\n\n";
            break;
        case 5:
            out += "- un\n- **deux**\n1. trois\n2) [lien](https://example.org/a?b=1&c=2)\n\n";
            break;
        case 7:
            out += "```\nif (a < b)\n    x = 1;\n```\n\n";
            break;
        case 9:
            out += "* * *\n\n";
            break;
        default:
            for (int w = 0; w < 120; ++w) {
                out += Words[random.bounded(int(std::size(Words)))];
                // A line ends after every 15th word, and that wins over the bold word: w = 59
                // satisfies both tests and gives a line break. As 120 is a multiple of 15, the
                // closing line of code and links starts on a line of its own.
                out += w % 15 == 14 ? "\n" : (w % 7 == 3 ? " **gras** " : " ");
            }
            out += "`code` [[Yann]] ~~barré~~ _fin_.\n\n";
        }
    }
    return out;
}

QByteArray repeated(const QByteArray &piece, int times)
{
    return piece.repeated(times);
}

void binaryPages(const Path &nb, QRandomGenerator &random)
{
    put(nb + "/Livre/01 - Binaire.md", randomBytes(random, 64 * 1024));
    put(nb + "/Livre/02 - Zéros.md", QByteArray(4096, '\0'));
    // The signature contains NUL bytes, so it has to go through raw() before the random bytes are
    // appended.
    put(nb + "/Personnages/Image.md",
        raw("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") + randomBytes(random, 8192));
    put(nb + "/Notes/Vide.md", QByteArray());
    // An octal escape takes up to three octal digits. The b and the y that follow are not such
    // digits, so each \0 stays a single NUL.
    put(nb + "/Notes/NUL dans le texte.md", raw("---\ntags: a\0b, c\n---\n\nx\0y"));
}

void invalidUTF8(const Path &nb)
{
    // C3 opens a two-byte sequence and the file ends before its second byte.
    put(nb + "/Livre/01 - Coupé.md", "Un été à l\xC3");
    // These sequences would decode to U+D800 and U+DFFF, the first and last surrogates, which
    // UTF-8 does not allow.
    put(nb + "/Livre/02 - Surrogat.md", "avant \xED\xA0\x80 après \xED\xBF\xBF");
    // Three overlong forms of the slash (2F), in two, three and four bytes.
    put(nb + "/Livre/03 - Trop long.md", "slash \xC0\xAF et \xE0\x80\xAF et \xF0\x80\x80\xAF");
    // F4 90 80 80 would be U+110000, one past the last code point. F8 would open a five-byte form,
    // and FF and FE occur nowhere in UTF-8.
    put(nb + "/Livre/04 - Hors plage.md", "\xF4\x90\x80\x80 \xF8\x88\x80\x80\x80 \xFF\xFE");
    put(nb + "/Livre/05 - Suite orpheline.md", "\x80\x81\x82 texte \xBF");
    put(nb + "/Personnages/Tags cassés.md",
        "---\ntype: personnage\ntags: caf\xE9, \xFF\xFE, na\xC3\xAFve\n---\n\n# Marie\n");
    // E9 and E8 are é and è in Windows-1252, where 80 is the euro sign while 9D and 81 are
    // unassigned. The test expects the tag to read as "café".
    put(nb + "/Notes/Latin-1.md", "---\ntags: caf\xE9\n---\n\nCaf\xE9 cr\xE8me \x80 \x9D \x81\n");
}

void byteOrderMarks(const Path &nb)
{
    // The snowman needs three bytes in UTF-8, and the dragon needs a surrogate pair in UTF-16, so
    // the encoders below meet more than accented Latin letters.
    const QString text = u"---\ntype: note\ntags: Été, île\n---\n\n# Titre ☃ 🐉\n\nTexte.\n"_qs;
    put(nb + "/projet.md", "\xEF\xBB\xBF" + Metadata);
    put(nb + "/Livre/01 - UTF-8 BOM.md", "\xEF\xBB\xBF" + text.toUtf8());
    put(nb + "/Livre/02 - UTF-16LE.md", "\xFF\xFE" + utf16(text, false));
    put(nb + "/Livre/03 - UTF-16BE.md", "\xFE\xFF" + utf16(text, true));
    // The extra byte leaves half a code unit at the end.
    put(nb + "/Livre/04 - UTF-16 impair.md", "\xFF\xFE" + utf16(text, false) + "x");
    put(nb + "/Livre/05 - BOM seul.md", "\xEF\xBB\xBF");
    // The UTF-32LE mark begins with FF FE, the whole UTF-16LE mark, so a reader has to test for
    // the longer one first.
    put(nb + "/Livre/06 - UTF-32LE.md", raw("\xFF\xFE\0\0") + utf32le(text));
    // After the mark come the lone high surrogate D800 and then the letter A.
    put(nb + "/Livre/07 - UTF-16 orphelin.md", raw("\xFF\xFE\x00\xD8\x41\x00"));
    // The literal is split because a hex escape has no length limit: d, e and f right after \xBF
    // would be read as more of its digits.
    put(nb + "/Notes/BOM au milieu.md", "abc\xEF\xBB\xBF"
                                        "def\n");
    // Once one mark is removed the text starts with the other, not with the hyphens, so the test
    // expects no tags here.
    put(nb + "/Notes/Deux BOM.md", "\xEF\xBB\xBF\xEF\xBB\xBF---\ntags: x\n---\n\nTexte\n");
}

void lineEnds(const Path &nb)
{
    // replace() works in place, so it is given a copy of the shared constant.
    put(nb + "/projet.md", QByteArray(Metadata).replace("\n", "\r\n"));
    put(nb + "/Livre/01 - CRLF.md", "---\r\ntags: x, y\r\n---\r\n\r\n# T\r\n\r\ntexte\r\n");
    put(nb + "/Livre/02 - CR seul.md", "---\rtags: x\r---\r\r# T\r\rtexte\r");
    put(nb + "/Livre/03 - Mélange.md", "---\ntags: a\r\n---\r\r\n\n# T\r\r\n\ntexte\n\r");
    put(nb + "/Livre/04 - CR partout.md", repeated("\r", 100000));
    put(nb + "/Notes/CR CR LF.md", repeated("ligne\r\r\n", 20000));
}

void hugePage(const Path &nb, QRandomGenerator &random)
{
    put(nb + "/Livre/01 - Énorme.md", prose(random, 20 * 1024 * 1024));
    // One line of 1 MB full of unmatched markers, the worst case of the inline pass.
    put(nb + "/Livre/02 - Une seule ligne.md",
        repeated("**a _b *c ~~d [e](f [[g `h ", 1024 * 1024 / 28));
}

void tenThousandPages(const Path &nb)
{
    for (int i = 1; i <= 10000; ++i) {
        // Pads to two digits without cutting longer numbers: 1 gives "01" and 10000 stays whole.
        // Sorting by name therefore differs from sorting by number, as "100" comes before "11".
        const QByteArray number = QByteArray::number(i).rightJustified(2, '0');
        // Fifty distinct tags fall on 200 pages each, and one more tag is common to all the pages.
        put(nb + "/Livre/" + number + " - Chapitre " + QByteArray::number(i) + ".md",
            "---\ntags: t" + QByteArray::number(i % 50) + ", commun\n---\n\n# Chapitre " +
                QByteArray::number(i) + "\n\nUn *peu* de texte.\n");
    }
}

// Does not use notebook(), which would create Lieux as a folder and make the file below impossible
// to write.
void sectionIsAFile(const Path &root)
{
    const Path nb = root + "/section-fichier";
    folder(nb);
    put(nb + "/projet.md", Metadata);
    folder(nb + "/Livre");
    put(nb + "/Livre/01 - Début.md", "# Début\n");
    put(nb + "/Lieux", "Je suis un fichier, pas un dossier.\n");
}

void metadataCases(const Path &root, QRandomGenerator &random)
{
    const Path isFolder = root + "/projet-dossier";
    folder(isFolder);
    folder(isFolder + "/projet.md");
    put(isFolder + "/projet.md/dedans.md", "# Dedans\n");
    folder(isFolder + "/Livre");
    put(isFolder + "/Livre/01 - Page.md", "# Page\n");

    const Path empty = root + "/projet-vide";
    folder(empty);
    put(empty + "/projet.md", QByteArray());

    const Path binary = root + "/projet-binaire";
    folder(binary);
    // The leading FF makes the file invalid UTF-8 whatever the random bytes turn out to be.
    put(binary + "/projet.md", "\xFF" + randomBytes(random, 4096));
    folder(binary + "/Livre");
    put(binary + "/Livre/01 - Page.md", "# Page\n");

    const Path locked = root + "/projet-illisible";
    folder(locked);
    // Written first and locked afterwards, since an ordinary user could not open a file of mode
    // 000 for writing. unlock() repeats this path.
    put(locked + "/projet.md", Metadata);
    ::chmod((locked + "/projet.md").constData(), 0);
}

void links(const Path &nb, const Path &outside)
{
    symbolicLink("01 - Boucle.md", nb + "/Livre/01 - Boucle.md");
    // The two links name each other, a loop of two steps where the one above has a single step.
    symbolicLink("03 - B.md", nb + "/Livre/02 - A.md");
    symbolicLink("02 - A.md", nb + "/Livre/03 - B.md");
    put(nb + "/Livre/04 - Vraie page.md", "# Vraie page\n");
    // A relative target is resolved from the folder of the link: two levels up from liens/Notes is
    // the root, which holds the folder named by outsideFolder().
    symbolicLink("../../dehors/secret.md", nb + "/Notes/Dehors.md");
    symbolicLink(outside + "/secret.md", nb + "/Notes/Dehors absolu.md");
    symbolicLink("/nonexistent/nulle-part.md", nb + "/Lieux/Cassé.md");
    // Seen from Fiches, the target is the notebook's own folder, so following this link leads back
    // to a tree that contains it.
    symbolicLink("..", nb + "/Fiches/Dossier.md");
    // A whole section that lives elsewhere.
    ::rmdir((nb + "/Personnages").constData());
    // The section folder had to go first: symlink() refuses an existing path, and rmdir() works
    // here because nothing has been put in it.
    symbolicLink(outside + "/personnages", nb + "/Personnages");
}

void sectionLinkLoop(const Path &root)
{
    const Path nb = notebook(root, "lien-section-boucle", false);
    folder(nb + "/Livre");
    put(nb + "/Livre/01 - Page.md", "# Page\n");
    // The target is resolved beside the link, so it names the link itself and following it fails
    // with too many levels.
    symbolicLink("Lieux", nb + "/Lieux");
}

// Opening a FIFO to read normally blocks until a writer appears, and /dev/zero has no end, so a
// reader that trusts the extension would hang here.
void specialFiles(const Path &nb)
{
    ::mkfifo((nb + "/Notes/Tube.md").constData(), 0644);
    symbolicLink("/dev/zero", nb + "/Notes/Zéro sans fin.md");
    symbolicLink("/dev/null", nb + "/Notes/Rien.md");
    put(nb + "/Livre/01 - Normale.md", "# Normale\n");
    folder(nb + "/Livre/02 - Dossier.md");
    put(nb + "/Livre/02 - Dossier.md/dedans.md", "# Dedans\n");
}

void names(const Path &nb)
{
    put(nb + "/Personnages/Ligne\nDeux.md", "# Ligne deux\n");
    put(nb + "/Personnages/Retour\r.md", "# Retour\n");
    put(nb + "/Personnages/A: B.md", "# A: B\n");
    // The second emoji is three figures held together by zero-width joiners (E2 80 8D), one sign
    // on screen but five code points.
    put(nb + "/Personnages/\xF0\x9F\x90\x89 Dragon \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9"
             "\xE2\x80\x8D\xF0\x9F\x91\xA7.md",
        "# Dragon\n");
    // é takes two bytes: 126 × 2 + 3 for ".md" makes 255, the usual limit for one name on Linux
    // file systems.
    put(nb + "/Personnages/" + repeated("\xC3\xA9", 126) + ".md", "# 255 octets\n");
    // Here the sum is 5 for "01 - ", 246 for the accents, 1 for the x and 3 for the extension,
    // again 255.
    put(nb + "/Livre/01 - " + repeated("\xC3\xA9", 123) + "x.md", "# 255 octets\n");
    // Forty nines do not fit in a 64-bit integer; browse() requires the page number to be zero or
    // more all the same.
    put(nb + "/Livre/" + repeated("9", 40) + " - Débordement.md", "# Très grand numéro\n");
    // D9 A3 is U+0663, a digit to Unicode but not an ASCII one.
    put(nb + "/Livre/\xD9\xA3 - Chiffre arabe.md", "# Trois\n");
    put(nb + "/Notes/Non UTF-8 \xE9\xFF.md", "# Nom en Latin-1\n");
    put(nb + "/Notes/  .md", "# Blancs\n");
    put(nb + "/Notes/.md", "# Caché\n");
    put(nb + "/Notes/Tab\there.md", "# Tab\n");
    put(nb + "/Notes/x.MD", "# Majuscules\n");
    put(nb + "/Notes/-rf.md", "# Tiret\n");
    put(nb + "/Lieux/*.md", "# Étoile\n");
    put(nb + "/Lieux/?.md", "# Question\n");
    // A backslash is an ordinary character in a Unix name, so this is one file inside Fiches.
    put(nb + "/Fiches/\\..\\x.md", "# Antislash\n");
    put(nb + "/Fiches/<script>.md", "# Balise\n");
}

void locked(const Path &nb)
{
    put(nb + "/Livre/01 - Secret.md", "---\ntags: secret\n---\n\n# Secret\n");
    ::chmod((nb + "/Livre/01 - Secret.md").constData(), 0);
    put(nb + "/Livre/02 - Lisible.md", "# Lisible\n");
    put(nb + "/Fiches/Cachée.md", "# Cachée\n");
    ::chmod((nb + "/Fiches").constData(), 0);
    // Mode 311 lets the owner enter the folder and write in it but not list it, so this page can
    // be reached by its path while a listing fails.
    put(nb + "/Lieux/Sans liste.md", "# Sans liste\n");
    ::chmod((nb + "/Lieux").constData(), 0311);
}

void frontMatter(const Path &nb)
{
    put(nb + "/Notes/Jamais fermé.md", "---\ntags: a, b\ntype: note\n\nTexte\n");
    // After the opening line, no line consists of exactly three hyphens: one has a fourth, one has
    // text after them and one a trailing blank.
    put(nb + "/Notes/Quatre tirets.md", "---\ntags: a\n----\n--- x\n--- \n");
    QByteArray manyKeys = "---\n";
    for (int i = 0; i < 50000; ++i)
        manyKeys += "cle" + QByteArray::number(i) + ": valeur " + QByteArray::number(i) + "\n";
    put(nb + "/Notes/Cinquante mille clés.md", manyKeys + "tags: fin\n---\n\nCorps\n");
    QByteArray manyTags = "---\ntags: ";
    // The remainder gives 7,000 distinct tags, the first 3,000 of which come a second time.
    for (int i = 0; i < 10000; ++i)
        manyTags += "Tag" + QByteArray::number(i % 7000) + ", ";
    put(nb + "/Notes/Dix mille tags.md", manyTags + "\n---\n\nCorps\n");
    put(nb + "/Notes/Virgules.md", "---\ntags: " + repeated(",", 100000) + "\n---\n");
    // The test expects "c" alone: key names match whatever their case and surrounding blanks, and
    // the last one counts.
    put(nb + "/Notes/Clés en double.md", "---\ntags: a\nTAGS: b\n Tags : c\n---\n\nx\n");
    put(nb + "/Notes/Fermé à la fin.md", "---\ntags: z\n---");
    put(nb + "/Notes/Vide.md", "---\n---\n");
    put(nb + "/Notes/Deux points.md", "---\n: x\n:::\ntags:::\n---\n\n");
    put(nb + "/Notes/Ouverture seule.md", "---");
    put(nb + "/Notes/Ouverture longue.md", "---\n" + repeated("a", 2 * 1024 * 1024));
}

void markdownTraps(const Path &nb)
{
    put(nb + "/Notes/Citations.md", repeated(">", 100000) + " fond\n");
    QByteArray stairs;
    // Line i has i quote marks, which adds up to 12,502,500 of them, with the depth changing at
    // every line.
    for (int i = 1; i <= 5000; ++i)
        stairs += QByteArray(i, '>') + " niveau\n";
    put(nb + "/Notes/Escalier.md", stairs);
    put(nb + "/Notes/Accents graves.md", repeated("`", 100000));
    put(nb + "/Notes/Étoiles.md", repeated("**", 50000) + "\n" + repeated("*a", 50000));
    put(nb + "/Notes/Soulignés.md", repeated("_", 100000) + "\n" + repeated("_a ", 30000));
    put(nb + "/Notes/Bloc ouvert.md", "```\n" + repeated("<code> & \"x\"\n", 80000));
    put(nb + "/Notes/Crochets.md", repeated("[[", 50000) + "\n" + repeated("![", 50000) + "\n" +
                                       repeated("[a](", 20000) + "\n" + repeated("[x](y)", 20000));
    put(nb + "/Notes/Titres.md", repeated("#", 100000) + " x\n" + repeated("# t #\n", 20000));
    put(nb + "/Notes/Liste.md", repeated("- a\n1. b\n", 50000));
    put(nb + "/Notes/Barres.md", repeated("- ", 100000) + "\n" + repeated("~~", 50000));
    // Converted without escaping, this text would become a live script, a script link and an extra
    // attribute on an image.
    put(nb + "/Notes/Balises.md",
        "<script>alert(1)</script>\n[x](javascript:alert(1))\n![a\" onerror=\"x](b)\n");
}

} // namespace

QString outsideFolder(const QString &root)
{
    return root + u"/dehors"_qs;
}

QList<HostileNotebook> generate(const QString &rootPath)
{
    const Path root = QFile::encodeName(rootPath);
    // A fixed seed gives the same bytes at every run. binaryPages(), hugePage() and
    // metadataCases() draw from it in turn, so reordering them changes the files.
    QRandomGenerator random(20240301);
    const Path outside = QFile::encodeName(outsideFolder(rootPath));
    folder(outside);
    put(outside + "/secret.md", "# Hors du carnet\n\nNe pas toucher.\n");
    folder(outside + "/personnages");
    put(outside + "/personnages/Quelqu'un.md", "---\ntags: ailleurs\n---\n\n# Quelqu'un\n");

    QList<HostileNotebook> out;
    // Only records an entry and writes nothing. The name has to be the folder name used by the
    // builder, because the path is made from it.
    auto add = [&](const char *name, const char *what, bool opens) {
        out.append({QString::fromUtf8(name), rootPath + u'/' + QString::fromUtf8(name),
                    QString::fromUtf8(what), opens});
    };
    binaryPages(notebook(root, "binaire"), random);
    add("binaire", "binary data, NUL bytes and an empty file named .md", true);
    invalidUTF8(notebook(root, "utf8-invalide"));
    add("utf8-invalide", "cut, overlong, surrogate and out-of-range UTF-8", true);
    byteOrderMarks(notebook(root, "bom"));
    add("bom", "UTF-8, UTF-16 LE/BE, UTF-32 and odd byte-order marks", true);
    lineEnds(notebook(root, "fins-de-ligne"));
    add("fins-de-ligne", "CR LF, lone CR, CR CR LF, 100,000 CRs", true);
    hugePage(notebook(root, "page-20-mo"), random);
    add("page-20-mo", "a 20 MB page and a 1 MB line of markers", true);
    tenThousandPages(notebook(root, "dix-mille-pages"));
    add("dix-mille-pages", "10,000 tagged chapters in one section", true);
    sectionIsAFile(root);
    add("section-fichier", "the section Lieux is a file", false);
    // One call writes four notebooks, which the next four lines record.
    metadataCases(root, random);
    add("projet-dossier", "projet.md is a folder", false);
    add("projet-vide", "projet.md is empty, no section folders", true);
    add("projet-binaire", "projet.md is binary", false);
    // Root can read a file of mode 000, so whether this notebook should open depends on who runs
    // the program.
    add("projet-illisible", "projet.md has mode 000", runningAsRoot());
    links(notebook(root, "liens"), outside);
    add("liens", "links that loop, dangle, point outside, a section that is a link", true);
    sectionLinkLoop(root);
    add("lien-section-boucle", "the section Lieux is a link to itself", false);
    specialFiles(notebook(root, "fichiers-speciaux"));
    add("fichiers-speciaux", "a FIFO, /dev/zero and /dev/null named .md, a folder named .md",
        true);
    names(notebook(root, "noms"));
    add("noms", "names with newline, CR, colon, emoji, 255 bytes, non-UTF-8", true);
    locked(notebook(root, "illisible"));
    add("illisible", "a page of mode 000, sections of mode 000 and 311", true);
    frontMatter(notebook(root, "front-matter"));
    add("front-matter", "unclosed, 50,000 keys, 10,000 tags, 100,000 commas", true);
    markdownTraps(notebook(root, "markdown-piege"));
    add("markdown-piege", "100,000 nested quotes, markers, brackets, fences, raw HTML", true);
    return out;
}

// Folders need read, write and search permission back before their contents can be listed and
// deleted. The paths repeat those used by metadataCases() and locked(). Results are ignored, so a
// path that does not exist is passed over.
void unlock(const QString &rootPath)
{
    const Path root = QFile::encodeName(rootPath);
    ::chmod((root + "/projet-illisible/projet.md").constData(), 0644);
    ::chmod((root + "/illisible/Livre/01 - Secret.md").constData(), 0644);
    ::chmod((root + "/illisible/Fiches").constData(), 0755);
    ::chmod((root + "/illisible/Lieux").constData(), 0755);
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace HostileCorpus
