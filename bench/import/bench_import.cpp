// A 120,000-word DOCX of forty chapters (headings by style, a page break before each, italics
// and bold runs, scene breaks, footnotes, as a word processor writes them) brought in as a new
// notebook: reading, the cut and the writing of the pages. Prints the best of three runs, and
// the cut alone, in milliseconds.

#include "ULManuscriptImport.h"
#include "ULManuscriptReader.h"
#include "ULZipArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Chapters = 40;
constexpr int Words = 120000;
constexpr int Runs = 3;

// Returns the body and leaves in *footnotes how many references it wrote. docx() needs that count
// to write as many notes with the same ids, so any change to the references here has to be matched
// there.
QByteArray documentXml(int *footnotes)
{
    const QStringList vocabulary =
        QStringLiteral("le vent tournait sur la lande et Marie regardait la mer sans rien dire "
                       "pendant que les mouettes criaient au-dessus du port où les bateaux "
                       "dormaient encore")
            .split(u' ');
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t>La Lande</w:t></w:r>"
        "</w:p>");
    // 120000 / 40 gives 3000 exactly. With constants that don't divide evenly, the remainder is
    // dropped and the document comes out shorter than Words.
    const int perChapter = Words / Chapters;
    int written = 0;
    for (int c = 0; c < Chapters; ++c) {
        xml += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:pageBreakBefore/>"
                              "</w:pPr><w:r><w:t>Chapitre %1</w:t></w:r></w:p>")
                   .arg(c + 1);
        // written runs on across chapters while paragraph restarts at 0, so the bound is
        // cumulative: chapter 0 stops at 3000, chapter 1 at 6000. At 90 words a paragraph, each
        // chapter has 34 paragraphs, numbered 0 to 33.
        for (int paragraph = 0; written < (c + 1) * perChapter; ++paragraph) {
            // With 34 paragraphs to a chapter, this holds once, at paragraph 29. The asterisks are
            // not added to written.
            if (paragraph % 30 == 29)
                xml += QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>* "
                                      "* *</w:t></w:r></w:p>");
            xml += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>");
            // The second condition cuts the last paragraph short at the chapter's bound: 33
            // paragraphs hold 2970 words, so the 34th gets only 30.
            for (int i = 0; i < 90 && written < (c + 1) * perChapter; ++i, ++written) {
                // The vocabulary has 27 words and 7 shares no factor with 27, so the step reaches
                // every word before repeating. For example, written 4 in paragraph 0 gives 28 % 27
                // = 1, "vent".
                const QString word = vocabulary.at((written * 7 + paragraph) % vocabulary.size());
                // In a full paragraph, bold falls on words 5, 22, 39, 56 and 73 and italics on 11,
                // 34, 57 and 80. The two never meet below 90, so the order of the tests doesn't
                // matter here.
                const QString props = i % 17 == 5    ? QStringLiteral("<w:rPr><w:b/></w:rPr>")
                                      : i % 23 == 11 ? QStringLiteral("<w:rPr><w:i/></w:rPr>")
                                                     : QString();
                // Each word is a run of its own. Its trailing space is the only separator from the
                // next word, and xml:space="preserve" marks it as significant.
                xml += QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2 </w:t></w:r>")
                           .arg(props, word);
            }
            // True only at paragraph 3 of each chapter, which makes 40 references in all. The
            // count is raised before 1 is added, so the first id is 2 and the last 41.
            if (paragraph % 40 == 3)
                xml += QStringLiteral("<w:r><w:footnoteReference w:id=\"%1\"/></w:r>")
                           .arg(++*footnotes + 1);
            xml += QStringLiteral("</w:p>");
        }
    }
    xml += QStringLiteral("</w:body></w:document>");
    return xml.toUtf8();
}

QByteArray docx()
{
    int footnotes = 0;
    // Has to come before the notes are built, because footnotes is still 0 until this call fills
    // it.
    const QByteArray document = documentXml(&footnotes);
    QString notes = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:footnotes "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">");
    // Starting at i + 2 repeats the numbering of documentXml(): note 0 gets id 2, the id of the
    // first reference.
    for (int i = 0; i < footnotes; ++i)
        notes += QStringLiteral("<w:footnote w:id=\"%1\"><w:p><w:r><w:t>Une note, la %1.</w:t>"
                                "</w:r></w:p></w:footnote>")
                     .arg(i + 2);
    notes += QStringLiteral("</w:footnotes>");
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/></w:style>"
        "</w:styles>";
    const QByteArray core =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>La Lande</dc:title>"
        "<dc:creator>Marie Kerouac</dc:creator></cp:coreProperties>";
    ULZipArchive zip;
    zip.add(QStringLiteral("[Content_Types].xml"), "<Types/>");
    zip.add(QStringLiteral("word/document.xml"), document);
    zip.add(QStringLiteral("word/styles.xml"), styles);
    zip.add(QStringLiteral("word/footnotes.xml"), notes.toUtf8());
    zip.add(QStringLiteral("docProps/core.xml"), core);
    QByteArray bytes;
    // An empty array stands for an archive that could not be finished.
    if (!zip.finish(&bytes))
        return {};
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/manuscrit.docx");
    {
        // The inner block destroys the QFile, which flushes and closes it, before the reader opens
        // the same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(docx()) < 0)
            return 1;
    }
    // A negative value means no run has been timed yet, so the first run replaces it whatever its
    // time.
    double fastest = -1;
    double fastestCut = -1;
    quint64 words = 0;
    qsizetype chapters = 0;
    // Each run reads the file afresh and writes to a folder of its own, carnet0 to carnet2, so no
    // run finds a notebook left by an earlier one.
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        ULImportedDocument document;
        ULError error;
        if (!ULManuscriptReader::read(path, &document, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error.description));
            return 1;
        }
        // Runs inside the span of the outer timer, so the cut is also part of the total. The clock
        // is read right after chapters() returns, before anything is written.
        QElapsedTimer cutTimer;
        cutTimer.start();
        const QList<ULImportedChapter> cut =
            ULManuscriptImport::chapters(document, ULSplitRule::Automatic);
        const double cutMs = double(cutTimer.nsecsElapsed()) / 1e6;
        if (!ULManuscriptImport::write(document, cut,
                                       dir.path() + QStringLiteral("/carnet%1").arg(run), nullptr,
                                       &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error.description));
            return 1;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // The two minima are kept separately, so the best cut may come from a different run than
        // the best total.
        fastest = fastest < 0 ? ms : std::min(fastest, ms);
        fastestCut = fastestCut < 0 ? cutMs : std::min(fastestCut, cutMs);
        // Reset in each run: the figure printed is the count of the last run, not the sum of
        // three.
        words = 0;
        for (const ULImportedChapter &chapter : cut)
            words += chapter.words;
        chapters = cut.size();
    }
    std::printf("import of a %lld-byte DOCX, %lld chapters, %llu words: %.1f ms (the cut alone "
                "%.1f ms), best of %d\n",
                static_cast<long long>(QFile(path).size()), static_cast<long long>(chapters),
                static_cast<unsigned long long>(words), fastest, fastestCut, Runs);
    return 0;
}
