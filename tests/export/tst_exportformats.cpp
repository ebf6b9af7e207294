/*
 * Builds notebooks in a temporary folder, exports them, and compares what outside programs find in
 * the resulting files with expected text, styles, page counts and positions. initTestCase() does
 * the shared work once: it writes a sample novel, a forty-chapter book and a book of Markdown
 * cases, then exports them to m_dir. The tests after it mostly name one of those files through
 * exported(), pass it to a program through run() and search the output. casesText() caches the
 * cases book's text, which two tests share across many rows. Only the line-break test prepares and
 * exports notebooks of its own.
 */
#include "ULExportOrder.h"
#include "ULExportWriter.h"
#include "ULLocalization.h"
#include "ULTestFiles.h"

#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// Every format read back by the tools that publishers and readers use, not by our own code:
// epubcheck, pandoc, python-docx, and poppler's pdftotext and pdfinfo.
class tst_ExportFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before any other slot, and if a check in it fails the tests do not run,
    // so they can rely on the exported files being there. A slot ending in _data is not a test: it
    // supplies the rows for the slot of the same name without that ending.
    void initTestCase();

    void epubcheck_data();
    void epubcheck();
    void textReadBack_data();
    void textReadBack();
    void italicSurvives_data();
    void italicSurvives();
    void docxManuscriptStyles_data();
    void docxManuscriptStyles();
    void odtManuscriptStyles();
    void pdfPages_data();
    void pdfPages();
    void bookChaptersOpenOnRightHandPages();
    void pdfCentresTitlesAndBreaks_data();
    void pdfCentresTitlesAndBreaks();
    void pdfMetadata();
    void htmlViewport();
    void markdownReadBack_data();
    void markdownReadBack();
    void imagesEmbedded_data();
    void imagesEmbedded();
    void lineBreaksFollowTheNotebook_data();
    void lineBreaksFollowTheNotebook();

private:
    // The name may carry a variant before the extension: exported("sample", "book.pdf") gives
    // sample.book.pdf in m_dir. It only builds the path and does not look whether the file exists.
    QString exported(const QString &book, const QString &name) const
    {
        return m_dir.path() + u'/' + book + u'.' + name;
    }
    static QString run(const QString &program, const QStringList &arguments,
                       int *exitCode = nullptr);
    // The text of a format of the cases' book, read back once: pandoc's plain text, or
    // pdftotext's for the PDF.
    QString casesText(const QString &format, const QString &to = u"plain"_qs);
    // Keyed by format and pandoc output, such as "epub/plain" or "epub/markdown". Qt Test runs all
    // rows on one object, so an entry made for the first row serves the later ones.
    QHash<QString, QString> m_casesText;
    // Holds the notebooks and the exports side by side. The folder is deleted with this object, so
    // nothing stays on disk to look at after the run; that is why failing checks print the text
    // they searched.
    QTemporaryDir m_dir;
    // The chapter titles in book order, as a reader must see them. Tests search for each title
    // after the previous one, so the order of these lists is part of what is checked.
    QStringList m_sampleTitles;
    QStringList m_fortyTitles;
};

// Runs a program to its end and returns all it printed. On a timeout or a failed start it returns
// a null string and leaves exitCode alone, so callers set their variable to -1 beforehand and such
// a run cannot pass for success.
QString tst_ExportFormats::run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    // Error output is mixed into the result so that a failing check can print the tool's own
    // message. It also means that anything a script writes to its error output lands in the text
    // that is then parsed as JSON.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The limit is in milliseconds, so two minutes. It has to cover the slowest tools, such as a
    // Java start followed by a check of a forty-chapter book.
    if (!process.waitForFinished(120000)) {
        qWarning("%s did not finish: %s", qPrintable(program), qPrintable(process.errorString()));
        return QString();
    }
    // A crashed process has no meaningful exit code, so it is reported as -1 and fails the
    // callers' comparison with 0.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

namespace {

// Debian's python, which has python3-docx, whatever python3 comes first on the path.
QString python()
{
    return QFile::exists(u"/usr/bin/python3"_qs) ? u"/usr/bin/python3"_qs : u"python3"_qs;
}

// Exports the included pages of a notebook, in its current order, to base.name. The name is
// separate from the format so that one format can be exported several times with different
// options: sample.pdf, sample.book.pdf and sample.letter.pdf are all Pdf. A failure prints the
// exporter's description here, since the caller's check only sees false.
bool exportAll(const QString &notebook, const QString &base, const QString &name,
               ULExportFormat format, const ULExportOptions &options = ULExportOptions())
{
    ULError error;
    const bool done = ULExporter::exportBook(
        notebook, ULExportOrder::includedPaths(notebook, ULExportOrder::currentOrder(notebook)),
        format, options, base + u'.' + name, &error);
    if (!done)
        qWarning("%s: %s", qPrintable(name), qPrintable(error.description));
    return done;
}

} // namespace

void tst_ExportFormats::initTestCase()
{
    // Set ahead of the first export: later checks expect French wording on the title page, such as
    // "environ 200 mots" and "par Claire Morvan".
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QVERIFY(m_dir.isValid());
    // The sample notebook, with a page of the characters that converters like to break, and a
    // cover.
    const QString sample = m_dir.path() + u"/carnet"_qs;
    QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), sample));
    // The quotation marks and question mark are typed with ordinary spaces here, while
    // textReadBack() expects no-break ones, so this page tests the spacing as well as the
    // characters. The wave lies outside the 16-bit range and takes two QChars. The chapter comes
    // fifth in m_sampleTitles.
    QVERIFY(writeBytes(sample + u"/Livre/04 - Le retour.md"_qs,
                       u"# Le retour\n\nL’été revint 🌊 sur l’île : « Déjà ? » dit-elle, "
                       "“surely”, ‘yes’.\n\n---\n\nŒuvre, çà et là, *fin*.\n"_qs.toUtf8()));
    QImage cover(60, 90, QImage::Format_RGB32);
    cover.fill(Qt::darkBlue);
    QVERIFY(cover.save(sample + u"/couverture.png"_qs));
    // The book's typography gives the titles their curly apostrophes.
    m_sampleTitles = QStringList{u"Prologue"_qs,   u"L’arrivée"_qs, u"La tempête"_qs,
                                 u"Le gardien"_qs, u"Le retour"_qs, u"Épilogue"_qs};

    // Forty chapters of a few hundred words each.
    const QString forty = m_dir.path() + u"/quarante"_qs;
    QVERIFY(writeBytes(forty + u"/projet.md"_qs,
                       "---\ntitre: Quarante\nauteur: Jean Dupont\nlangue: fr\n---\n"));
    for (const char *folder : {"Personnages", "Lieux", "Fiches", "Notes"})
        QDir().mkpath(forty + u'/' + QLatin1String(folder));
    // Each chapter has 6 paragraphs of 8 sentences of 11 words, so 528 words, with one scene break
    // after the third paragraph. The page limits in pdfPages_data() depend on this length and must
    // follow if it changes.
    for (int i = 1; i <= 40; ++i) {
        // The dash after the number keeps the titles apart in a text search: "Chapitre 1 —" is not
        // found inside "Chapitre 11 —", whereas "Chapitre 1" alone would be.
        const QString title = u"Chapitre %1 — d’écume"_qs.arg(i);
        m_fortyTitles << title;
        QString text = u"# "_qs + title + u"\n\n"_qs;
        for (int p = 0; p < 6; ++p) {
            for (int s = 0; s < 8; ++s)
                text += u"La mer montait vers le *phare* et Anne comptait les vagues. "_qs;
            text += p == 2 ? u"\n\n* * *\n\n"_qs : u"\n\n"_qs;
        }
        // The first number is padded to two digits and the second is not, so chapter 7 becomes "07
        // - Chapitre 7.md". Padding keeps an alphabetical listing in the same order as the
        // numbers.
        QVERIFY(writeBytes(
            forty + u"/Livre/%1 - Chapitre %2.md"_qs.arg(i, 2, 10, QLatin1Char('0')).arg(i),
            text.toUtf8()));
    }

    // One chapter a case of standard Markdown, each titled so that its text can be found.
    const QString cases = m_dir.path() + u"/cas"_qs;
    QVERIFY(writeBytes(cases + u"/projet.md"_qs,
                       "---\ntitre: Cas\nauteur: Jean Dupont\nlangue: fr\n---\n"));
    for (const char *folder : {"Personnages", "Lieux", "Fiches", "Notes"})
        QDir().mkpath(cases + u'/' + QLatin1String(folder));
    QImage plan(40, 30, QImage::Format_RGB32);
    plan.fill(Qt::darkRed);
    QVERIFY(QDir().mkpath(cases + u"/Livre/images"_qs));
    // The spaces in this name matter: the Image page refers to it as plan%20du%20phare.png, so the
    // exporter finds the picture only if it decodes the percent signs.
    QVERIFY(plan.save(cases + u"/Livre/images/plan du phare.png"_qs));
    // From cas/Livre the path ../../dehors.png leads exactly here. The picture must really exist,
    // or its absence from the exports would show only that a missing file is skipped, not that one
    // outside the notebook is refused.
    QVERIFY(plan.save(m_dir.path() + u"/dehors.png"_qs));
    // The first string serves both as file name and, after "Cas ", as chapter title, by which
    // markdownReadBack() finds the page. That test ends a chapter at the next "Cas ", so no page
    // body may contain those letters followed by a space.
    const QList<std::pair<const char *, const char *>> pages = {
        {"Emphase", "Elle *traversa\nla lande* seule, puis **revint\nau port**."},
        {"Titres", "Avant.\n\nTitre un\n========\n\nTexte.\n\nTitre deux\n----------\n\nFin."},
        {"Nombre", "1914. La guerre éclate.\n\nSuite."},
        {"Note", "Une note[^n] ici.\n\n[^n]: Le texte de la note."},
        {"Tableau", "| Nom | Âge |\n|-----|-----|\n| Anne | 30 |"},
        {"Liste", "- un\n  - deux\n    - trois"},
        {"Image", "![Plan du phare](images/plan%20du%20phare.png)"},
        {"Absente", "A ![Absente](absente.png) B ![Distante](https://ex.fr/a.png) C "
                    "![Dehors](../../dehors.png) D"},
        {"Commentaire", "Avant.\n\n<!-- note privée -->\n\nAprès <!-- autre --> fin."},
        {"Brut", "<b>gras</b> et <script>x()</script> restent du texte."},
        {"Renvoi", "Elle pensa à [[Yann]]."},
        {"Rupture", "A.\n\n***\n\nB.\n\n- - -\n\nC."},
        {"Lien", "Voir [la carte](https://ex.fr/_carte_/ouessant) puis _italique_."},
    };
    // Numbers start at 1 and are padded, giving "01 - Emphase.md" up to "13 - Lien.md", so the
    // chapters keep the order of the list.
    for (qsizetype i = 0; i < pages.size(); ++i)
        QVERIFY(writeBytes(cases + u"/Livre/%1 - %2.md"_qs.arg(i + 1, 2, 10, QLatin1Char('0'))
                                       .arg(QLatin1String(pages.at(i).first)),
                           (u"# Cas "_qs + QLatin1String(pages.at(i).first) + u"\n\n"_qs +
                            QString::fromUtf8(pages.at(i).second) + u'\n')
                               .toUtf8()));

    // Default options for each format. The export's base name differs from the notebook's folder
    // for two of the three: carnet becomes sample and quarante becomes forty, while cas.epub lies
    // beside the folder cas.
    for (const ULExportFormat format : ULExportWriter::formats()) {
        const QString name = ULExportWriter::extensionOfFormat(format);
        QVERIFY(exportAll(cases, m_dir.path() + u"/cas"_qs, name, format));
        QVERIFY(exportAll(sample, m_dir.path() + u"/sample"_qs, name, format));
        QVERIFY(exportAll(forty, m_dir.path() + u"/forty"_qs, name, format));
    }
    // The paper is left unset for the sample's book, and pdfPages() expects A5 there, though it
    // expects A4 of the manuscript with the paper equally unset. The same object is then given A4
    // for the forty chapters, so swapping these two exports would change the sample's page size
    // and page count.
    ULExportOptions book;
    book.layout = ULExportOptions::Layout::Book;
    QVERIFY(exportAll(sample, m_dir.path() + u"/sample"_qs, u"book.pdf"_qs, ULExportFormat::Pdf,
                      book));
    book.paper = ULExportOptions::Paper::A4;
    QVERIFY(
        exportAll(forty, m_dir.path() + u"/forty"_qs, u"book.pdf"_qs, ULExportFormat::Pdf, book));
    ULExportOptions letter;
    letter.paper = ULExportOptions::Paper::Letter;
    QVERIFY(exportAll(sample, m_dir.path() + u"/sample"_qs, u"letter.pdf"_qs, ULExportFormat::Pdf,
                      letter));
    // Read by the second row of docxManuscriptStyles(), which expects the same styles as in the
    // default export apart from the font.
    ULExportOptions courier;
    courier.font = ULExportOptions::Font::Courier;
    QVERIFY(exportAll(sample, m_dir.path() + u"/sample"_qs, u"courier.docx"_qs,
                      ULExportFormat::Docx, courier));
}

void tst_ExportFormats::epubcheck_data()
{
    QTest::addColumn<QString>("book");
    QTest::newRow("sample with a cover") << u"sample"_qs;
    QTest::newRow("forty chapters") << u"forty"_qs;
}

void tst_ExportFormats::epubcheck()
{
    QFETCH(QString, book);
    int code = -1;
    // The quick compiler and one collector thread: the same answer for a quarter of the
    // processor time, which a two-core machine running the whole suite feels.
    const QString output = run(u"java"_qs,
                               {u"-XX:TieredStopAtLevel=1"_qs, u"-XX:+UseSerialGC"_qs, u"-jar"_qs,
                                u"/usr/share/java/epubcheck.jar"_qs, exported(book, u"epub"_qs)},
                               &code);
    QVERIFY2(code == 0, qPrintable(output));
    // The exit code alone is not enough: epubcheck can end with 0 after printing warnings, and a
    // warning must fail this test too.
    QVERIFY2(output.contains(u"No errors or warnings detected"), qPrintable(output));
}

void tst_ExportFormats::textReadBack_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("format");
    for (const char *format : {"docx", "odt", "epub"}) {
        QTest::addRow("sample %s", format) << u"sample"_qs << QString::fromLatin1(format);
        QTest::addRow("forty %s", format) << u"forty"_qs << QString::fromLatin1(format);
    }
}

void tst_ExportFormats::textReadBack()
{
    QFETCH(QString, book);
    QFETCH(QString, format);
    int code = -1;
    // No input format is given, so pandoc goes by the file's extension. Without --wrap=none it
    // would fold long lines, and the sentences searched for below could be split. The newline put
    // in front lets a title on the very first line match like the others.
    const QString text =
        u'\n' + run(u"pandoc"_qs,
                    {u"-t"_qs, u"plain"_qs, u"--wrap=none"_qs, exported(book, format)}, &code);
    QVERIFY2(code == 0, qPrintable(text));
    qsizetype at = 0;
    for (const QString &title : book == u"sample" ? m_sampleTitles : m_fortyTitles) {
        // A title counts only when alone on its line, so a mention of it inside a paragraph does
        // not satisfy the search. Moving on by one character steps past the newline before the
        // title but keeps the one after it, which may also be the newline that opens the next
        // title's line.
        const qsizetype found = text.indexOf(u'\n' + title + u'\n', at);
        QVERIFY2(found >= 0, qPrintable(title + u" not in order in:\n"_qs + text.left(3000)));
        at = found + 1;
    }
    if (book == u"sample") {
        for (const QString &piece :
             {u"L’été revint 🌊 sur l’île\u00a0: «\u202fDéjà\u202f?\u202f» dit-elle, "
              "“surely”, ‘yes’."_qs,
              u"Œuvre, çà et là, fin."_qs, u"«\u202fTu es revenue\u202f», dit-il simplement."_qs,
              u"Elle pensa à Yann, qu’elle"_qs})
            QVERIFY2(text.contains(piece), qPrintable(piece + u"\n\n"_qs + text));
        QVERIFY(!text.contains(u"[[")); // cross-references are plain words
        QVERIFY(!text.contains(u"tags:"));
    }
}

void tst_ExportFormats::italicSurvives_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    for (const char *format : {"docx", "odt", "epub"})
        QTest::addRow("%s", format) << QString::fromLatin1(format) << u"pandoc"_qs
                                    << QStringList{u"-t"_qs, u"markdown"_qs} << u"*Stiff*"_qs;
    // These two files are text, so cat shows their markup as written. For the PDF, pdffonts lists
    // only font names, so that row shows that an italic face is used somewhere, not which word has
    // it.
    QTest::newRow("html") << u"html"_qs << u"cat"_qs << QStringList() << u"<em>Stiff</em>"_qs;
    QTest::newRow("md") << u"md"_qs << u"cat"_qs << QStringList() << u"*Stiff*"_qs;
    QTest::newRow("pdf") << u"pdf"_qs << u"pdffonts"_qs << QStringList() << u"Italic"_qs;
}

void tst_ExportFormats::italicSurvives()
{
    QFETCH(QString, file);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // The file's path goes last, after the row's own arguments; with cat and pdffonts it is the
    // only one.
    const QString output = run(program, arguments << exported(u"sample"_qs, file));
    QVERIFY2(output.contains(expected), qPrintable(output.left(3000)));
}

void tst_ExportFormats::docxManuscriptStyles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("font");
    QTest::newRow("times") << u"docx"_qs << u"Times New Roman"_qs;
    QTest::newRow("courier") << u"courier.docx"_qs << u"Courier New"_qs;
}

void tst_ExportFormats::docxManuscriptStyles()
{
    QFETCH(QString, file);
    QFETCH(QString, font);
    const char script[] = R"(
import docx, json, sys
d = docx.Document(sys.argv[1])
s = d.styles
sec = d.sections[0]
paragraphs = [(p.style.name, p.text) for p in d.paragraphs]
after_break = [paragraphs[i + 1][0] for i, p in enumerate(paragraphs[:-1]) if p[1] == '#']
direct = [p.paragraph_format.line_spacing for p in d.paragraphs
          if p.paragraph_format.line_spacing is not None]
print(json.dumps({
  'spacing': s['Normal'].paragraph_format.line_spacing,
  'indent': round(s['Normal'].paragraph_format.first_line_indent.cm, 2),
  'firstIndent': s['First Paragraph'].paragraph_format.first_line_indent.cm,
  'font': s['Normal'].font.name, 'size': s['Normal'].font.size.pt,
  'breakBefore': s['Heading 1'].paragraph_format.page_break_before,
  'chapterDrop': round(s['Heading 1'].paragraph_format.space_before.cm, 1),
  'margins': [round(m.cm, 1) for m in (sec.top_margin, sec.bottom_margin, sec.left_margin,
                                       sec.right_margin)],
  'differentFirst': sec.different_first_page_header_footer,
  'header': ''.join(p.text for p in sec.header.paragraphs),
  'headerHasPage': 'PAGE' in sec.header._element.xml,
  'firstHeader': ''.join(p.text for p in sec.first_page_header.paragraphs),
  'chapters': [t for n, t in paragraphs if n == 'Heading 1'],
  'afterSceneBreak': after_break,
  'titlePage': [t for n, t in paragraphs[:3]],
  'countTab': [[t.alignment == 2, round(t.position.cm, 1)]
               for t in s['Contact Block'].paragraph_format.tab_stops],
  'direct': direct,
}))
)";
    int code = -1;
    const QString output = run(
        python(), {u"-c"_qs, QString::fromLatin1(script), exported(u"sample"_qs, file)}, &code);
    QVERIFY2(code == 0, qPrintable(output));
    // Output that is not valid JSON gives an empty object, whose missing numbers read as 0, so the
    // first comparison below fails rather than passing by accident.
    const QJsonObject styles = QJsonDocument::fromJson(output.toUtf8()).object();
    // python-docx gives a plain number for a multiple of the line height and a length for a fixed
    // spacing, so 2.0 means double spacing at whatever font size.
    QCOMPARE(styles.value(u"spacing").toDouble(), 2.0);
    QCOMPARE(styles.value(u"indent").toDouble(), 1.27);
    QCOMPARE(styles.value(u"firstIndent").toDouble(), 0.0);
    QCOMPARE(styles.value(u"font").toString(), font);
    QCOMPARE(styles.value(u"size").toDouble(), 12.0);
    // Both the new page and the drop must come from the Heading 1 style. The drop is worked out
    // from the sheet: 29.7 cm / 3 = 9.9 cm from the top edge, less the 2.5 cm margin, leaves 7.4
    // cm.
    QCOMPARE(styles.value(u"breakBefore").toBool(), true);
    // A third of the way down A4, below the 2.5 cm margin.
    QCOMPARE(styles.value(u"chapterDrop").toDouble(), 7.4);
    QCOMPARE(styles.value(u"margins").toVariant().toList(), (QVariantList{2.5, 2.5, 2.5, 2.5}));
    QVERIFY(styles.value(u"differentFirst").toBool());
    // The first 31 characters end just after the second " / ", where the page number begins. The
    // number is a field, not fixed text, so its presence is looked for separately in the header's
    // XML.
    QCOMPARE(styles.value(u"header").toString().left(31), u"Morvan / LE PHARE D’OUESSANT / "_qs);
    QVERIFY(styles.value(u"headerHasPage").toBool());
    QCOMPARE(styles.value(u"firstHeader").toString(), QString());
    QCOMPARE(styles.value(u"chapters").toVariant().toStringList(), m_sampleTitles);
    // This loop would also pass on an empty list; the size check after it is what proves that two
    // scene breaks were found.
    for (const QVariant &style : styles.value(u"afterSceneBreak").toVariant().toList())
        QCOMPARE(style.toString(), u"First Paragraph"_qs);
    QCOMPARE(styles.value(u"afterSceneBreak").toArray().size(), 2);
    // The author and the word count share one paragraph, split by a tab. The tab stop checked next
    // is right-aligned at the width of the text: 21.0 cm of A4 less two margins of 2.5 cm is 16.0
    // cm.
    QCOMPARE(styles.value(u"titlePage").toVariant().toStringList(),
             (QStringList{u"Claire Morvan\tenviron 200 mots"_qs, u"LE PHARE D’OUESSANT"_qs,
                          u"par Claire Morvan"_qs}));
    // The word count against the right margin of the author's line.
    QCOMPARE(styles.value(u"countTab").toVariant().toList(),
             (QVariantList{QVariantList{true, 16.0}}));
    // Styles, not direct formatting.
    QCOMPARE(styles.value(u"direct").toArray().size(), 0);
}

void tst_ExportFormats::odtManuscriptStyles()
{
    // Reads the XML inside the archive directly. props() returns a style's paragraph attributes
    // without their namespaces, an empty set when the style has none, and None when there is no
    // such style. In these names _20_ stands for a space, as OpenDocument encodes it. titleTop
    // goes from the master page First_20_Page to the page layout it names, since the margin is
    // kept in the layout.
    const char script[] = R"(
import zipfile, json, sys
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
ns = {'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
      'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
      'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'}
S = '{%s}' % ns['style']; F = '{%s}' % ns['fo']
styles = ET.fromstring(z.read('styles.xml'))
content = ET.fromstring(z.read('content.xml'))
def props(name):
    for s in styles.iter(S + 'style'):
        if s.get(S + 'name') == name:
            p = s.find('style:paragraph-properties', ns)
            return {k.split('}')[1]: v for k, v in (p.attrib.items() if p is not None else [])}
    return None
headers = [m for m in styles.iter(S + 'master-page') if m.find('style:header', ns) is not None]
print(json.dumps({
  'first': z.namelist()[0], 'mimetype': z.read('mimetype').decode(),
  'stored': z.infolist()[0].compress_type == zipfile.ZIP_STORED,
  'standard': props('Standard'), 'firstParagraph': props('First_20_Paragraph'),
  'heading': props('Heading_20_1'),
  'headerMasters': [m.get(S + 'name') for m in headers],
  'headerHasPage': any(h.find('.//text:page-number', ns) is not None for h in headers),
  'directStyles': [s.get(S + 'name') for s in content.iter(S + 'style')],
  'countTab': [[t.get(S + 'type'), t.get(S + 'position')] for t in styles.iter(S + 'tab-stop')],
  'titleTop': [p.find('style:page-layout-properties', ns).get(F + 'margin-top')
               for m in styles.iter(S + 'master-page') if m.get(S + 'name') == 'First_20_Page'
               for p in styles.iter(S + 'page-layout')
               if p.get(S + 'name') == m.get(S + 'page-layout-name')],
}))
)";
    int code = -1;
    const QString output =
        run(python(), {u"-c"_qs, QString::fromLatin1(script), exported(u"sample"_qs, u"odt"_qs)},
            &code);
    QVERIFY2(code == 0, qPrintable(output));
    const QJsonObject odt = QJsonDocument::fromJson(output.toUtf8()).object();
    // OpenDocument wants the mimetype entry first in the archive and uncompressed, so that a
    // program can recognise the file from its opening bytes without unpacking it.
    QCOMPARE(odt.value(u"first").toString(), u"mimetype"_qs);
    QVERIFY(odt.value(u"stored").toBool());
    const QJsonObject standard = odt.value(u"standard").toObject();
    QCOMPARE(standard.value(u"line-height").toString(), u"200%"_qs);
    QCOMPARE(standard.value(u"text-indent").toString(), u"1.270cm"_qs);
    QCOMPARE(odt.value(u"firstParagraph").toObject().value(u"text-indent").toString(), u"0cm"_qs);
    QCOMPARE(odt.value(u"heading").toObject().value(u"break-before").toString(), u"page"_qs);
    // Only the body's pages have the running header; the title page's master has none.
    QCOMPARE(odt.value(u"headerMasters").toVariant().toStringList(), QStringList{u"Standard"_qs});
    QVERIFY(odt.value(u"headerHasPage").toBool());
    // Styles defined in content.xml rather than styles.xml are the ones made for single places in
    // the text. Only the one that starts the title page is allowed; any other means that
    // formatting has leaked out of the named styles.
    QCOMPARE(odt.value(u"directStyles").toVariant().toStringList(),
             QStringList{u"TitlePageStart"_qs});
    QCOMPARE(odt.value(u"countTab").toVariant().toList(),
             (QVariantList{QVariantList{u"right"_qs, u"16.000cm"_qs}}));
    // The title page keeps the manuscript's 2.5 cm margin above its text: no header takes it.
    QCOMPARE(odt.value(u"titleTop").toVariant().toStringList(), QStringList{u"2.500cm"_qs});
}

// Sizes are in points, 72 to the inch: Letter's 8.5 by 11 inches give 612 x 792, and A4's 210 by
// 297 mm round to 595 x 842. The sample's 7 pages are the title page and six chapters. For forty
// chapters, 81 is 1 + 40 × 2 and 161 is 1 + 40 × 4. An empty header, as in the book rows, skips
// the header check.
void tst_ExportFormats::pdfPages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<int>("fewestPages");
    QTest::addColumn<int>("mostPages");
    QTest::addColumn<QString>("header");
    // Each short chapter of the sample fills one page after the title page; forty chapters
    // of about 500 double-spaced words take two or three pages each.
    QTest::newRow("sample manuscript")
        << u"sample.pdf"_qs << u"595 x 842"_qs << 7 << 7 << u"Morvan / LE PHARE D’OUESSANT / 2"_qs;
    QTest::newRow("sample on Letter")
        << u"sample.letter.pdf"_qs << u"612 x 792"_qs << 7 << 7 << u"Morvan / LE PHARE"_qs;
    QTest::newRow("forty manuscript")
        << u"forty.pdf"_qs << u"595 x 842"_qs << 81 << 161 << u"Dupont / QUARANTE / 41"_qs;
    QTest::newRow("sample book, A5")
        << u"sample.book.pdf"_qs << u"420 x 595"_qs << 11 << 13 << QString();
    QTest::newRow("forty book, A4")
        << u"forty.book.pdf"_qs << u"595 x 842"_qs << 80 << 121 << QString();
}

void tst_ExportFormats::pdfPages()
{
    QFETCH(QString, file);
    QFETCH(QString, pageSize);
    QFETCH(int, fewestPages);
    QFETCH(int, mostPages);
    QFETCH(QString, header);
    const QString path = m_dir.path() + u'/' + file;
    const QString info = run(u"pdfinfo"_qs, {path});
    QVERIFY2(info.contains(pageSize), qPrintable(info));
    const QRegularExpressionMatch pages = QRegularExpression(u"Pages:\\s+(\\d+)"_qs).match(info);
    QVERIFY2(pages.hasMatch(), qPrintable(info));
    const int count = pages.captured(1).toInt();
    QVERIFY2(count >= fewestPages && count <= mostPages, qPrintable(info));
    // pdftotext ends each page with a form feed, which is how the title page's text is picked out
    // further down. The final dash sends the text to standard output, where run() reads it.
    const QString text = run(u"pdftotext"_qs, {u"-layout"_qs, path, u"-"_qs});
    qsizetype at = 0;
    for (const QString &title : file.startsWith(u"sample") ? m_sampleTitles : m_fortyTitles) {
        const qsizetype found = text.indexOf(title, at);
        QVERIFY2(found >= 0, qPrintable(title + u" not in order"_qs));
        at = found + 1;
    }
    // simplified() turns line ends and no-break spaces alike into single ordinary spaces, so the
    // sentence is found even where the page folds it, and it is written here with plain spaces.
    // The forty chapters do not contain it and are let through.
    QVERIFY(text.simplified().contains(u"« Tu es revenue », dit-il simplement.") ||
            file.startsWith(u"forty"));
    if (!header.isEmpty())
        QVERIFY2(text.contains(header), qPrintable(text.left(2000)));
    // The title page carries no header.
    QVERIFY(!text.section(u'\f', 0, 0).contains(u" / "));
    QVERIFY2(run(u"pdffonts"_qs, {path}).count(u" yes "_qs) >= 2, "fonts are embedded");
}

void tst_ExportFormats::bookChaptersOpenOnRightHandPages()
{
    // Without -layout a page's text starts with its first words rather than with the spaces that
    // position them.
    const QString text = run(u"pdftotext"_qs, {exported(u"sample"_qs, u"book.pdf"_qs), u"-"_qs});
    const QStringList pages = text.split(u'\f');
    for (const QString &title : std::as_const(m_sampleTitles)) {
        // Indices start at 0, so a right-hand page, which has an odd number, has an even index:
        // Prologue on page 3 is at index 2. The title must open its page, so a mention further
        // down does not count.
        qsizetype page = 0;
        while (page < pages.size() && !pages.at(page).trimmed().startsWith(title))
            ++page;
        QVERIFY2(page < pages.size(), qPrintable(title));
        QVERIFY2(page % 2 == 0,
                 qPrintable(title + u" opens on page "_qs + QString::number(page + 1)));
    }
    // The blank left-hand pages before them carry no page number either.
    const QRegularExpression numberAlone(u"^\\d+$"_qs);
    // A page that should be blank but still prints its number would come out as digits alone.
    // Pages with text do not match, and neither do truly empty ones.
    for (const QString &page : pages)
        QVERIFY2(!numberAlone.match(page.trimmed()).hasMatch(), qPrintable(page));
}

void tst_ExportFormats::pdfCentresTitlesAndBreaks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("word");
    // The page numbers rest on the sample's layout. In the manuscript each short chapter fills one
    // page, so Prologue is on page 2, after the title page, and the next chapter, which holds the
    // scene break, on page 3. In the book Prologue opens on page 3, a right-hand page.
    QTest::newRow("manuscript chapter title") << u"sample.pdf"_qs << 2 << u"Prologue"_qs;
    QTest::newRow("manuscript scene break") << u"sample.pdf"_qs << 3 << u"#"_qs;
    QTest::newRow("book chapter title") << u"sample.book.pdf"_qs << 3 << u"Prologue"_qs;
}

void tst_ExportFormats::pdfCentresTitlesAndBreaks()
{
    QFETCH(QString, file);
    QFETCH(int, page);
    QFETCH(QString, word);
    const QString number = QString::number(page);
    // With -bbox pdftotext writes an XML element for each word with the edges of its box in
    // points. Equal -f and -l values limit it to the one page, so the same word elsewhere in the
    // book cannot be picked up.
    const QString boxes = run(u"pdftotext"_qs, {u"-bbox"_qs, u"-f"_qs, number, u"-l"_qs, number,
                                                m_dir.path() + u'/' + file, u"-"_qs});
    const QRegularExpressionMatch width =
        QRegularExpression(u"<page width=\"([\\d.]+)\""_qs).match(boxes);
    // [^>]* cannot run past the end of a tag, so both edges belong to the element whose whole text
    // is the word.
    const QRegularExpressionMatch box =
        QRegularExpression(u"xMin=\"([\\d.]+)\"[^>]*xMax=\"([\\d.]+)\"[^>]*>"_qs +
                           QRegularExpression::escape(word) + u"</word>"_qs)
            .match(boxes);
    QVERIFY2(width.hasMatch() && box.hasMatch(), qPrintable(boxes));
    // Compares the middle of the word with the middle of the sheet, 297.5 points on an A4 page 595
    // wide. Two points, about 0.7 mm, allow for rounding. A first-line indent of 1.27 cm, or 36
    // points, left on a centred line would move it by about 18 and be caught.
    const double centre = (box.captured(1).toDouble() + box.captured(2).toDouble()) / 2;
    QVERIFY2(qAbs(centre - width.captured(1).toDouble() / 2) < 2,
             qPrintable(QString::number(centre)));
}

QString tst_ExportFormats::casesText(const QString &format, const QString &to)
{
    // The target is part of the key because the same file is read both as plain text and as
    // Markdown. For the PDF it has no effect on the text.
    const QString key = format + u'/' + to;
    if (!m_casesText.contains(key)) {
        const QString file = exported(u"cas"_qs, format);
        // "markdown-smart" is pandoc's Markdown with its smart punctuation switched off, so quotes
        // and dashes come back as they stand in the file. The exit code is not asked for: if a
        // tool fails, its message becomes the text, and the caller's search for a title fails and
        // prints it.
        QString text = format == u"pdf"
                           ? run(u"pdftotext"_qs, {file, u"-"_qs})
                           : run(u"pandoc"_qs, {u"-f"_qs,
                                                format == u"md"     ? u"markdown-smart"_qs
                                                : format == u"html" ? u"html"_qs
                                                                    : format,
                                                u"-t"_qs, to, u"--wrap=none"_qs, file});
        // Tabs and runs of spaces are layout, not text.
        static const QRegularExpression blanks(u"[ \t\u00a0]+"_qs);
        // Newlines are not in the set, so lines stay apart. No-break spaces become ordinary ones,
        // which lets the expected pieces be typed with plain spaces; indentation shrinks to a
        // single space.
        text.replace(blanks, u" "_qs);
        m_casesText.insert(key, text);
    }
    return m_casesText.value(key);
}

// The PDF says who wrote it and in what language, for readers and screen readers alike.
void tst_ExportFormats::pdfMetadata()
{
    // -meta prints the XMP packet as it is stored, so the pieces below must match tag for tag,
    // with no space between the elements.
    const QString meta = run(u"pdfinfo"_qs, {u"-meta"_qs, exported(u"sample"_qs, u"pdf"_qs)});
    QVERIFY2(meta.contains(u"<dc:creator><rdf:Seq><rdf:li>Claire Morvan</rdf:li>"_qs),
             qPrintable(meta));
    QVERIFY2(meta.contains(u"<dc:language><rdf:Bag><rdf:li>fr</rdf:li>"_qs), qPrintable(meta));
    QVERIFY2(meta.contains(u"Le Phare d’Ouessant"_qs), qPrintable(meta));
}

// A telephone shows the web page at its own width.
void tst_ExportFormats::htmlViewport()
{
    QFile file(exported(u"sample"_qs, u"html"_qs));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>"));
}

// Each case's chapter, read back by pandoc (pdftotext for the PDF): what a reader must see,
// and what must never reach the book.
void tst_ExportFormats::markdownReadBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("chapter");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // chapter is the page's title without "Cas ". Every piece in present must occur within that
    // chapter's text, and none of those in absent may.
    struct Case
    {
        const char *name;
        const char *chapter;
        QStringList present;
        QStringList absent;
    };
    // Pieces stop short of places where the formats break lines differently, hence "traversa" and
    // not "traversa la lande". Some absent pieces name a particular misreading: "1914." looks like
    // a list number and could come back as "1. La guerre", which the correct text does not
    // contain; the dashes under "Titre deux" must not turn into a scene break's ornament; and the
    // underscores in the link's address must not be read as emphasis.
    const QList<Case> cases = {
        {"emphasis across a line break",
         "Emphase",
         {u"traversa"_qs, u"au port"_qs},
         {u"*"_qs, u"_"_qs}},
        {"setext headings",
         "Titres",
         {u"Titre un"_qs, u"Titre deux"_qs},
         {u"==="_qs, u"---"_qs, u"❦"_qs}},
        {"a paragraph beginning with a number keeps it",
         "Nombre",
         {u"1914. La guerre éclate."_qs},
         {u"1. La guerre"_qs}},
        {"footnote", "Note", {u"Une note"_qs, u"Le texte de la note."_qs}, {u"[^n]"_qs}},
        {"table", "Tableau", {u"Nom"_qs, u"Anne"_qs, u"30"_qs}, {u"|-"_qs, u"| Anne"_qs}},
        {"nested list", "Liste", {u"un"_qs, u"deux"_qs, u"trois"_qs}, {u"- -"_qs}},
        {"image inside the notebook", "Image", {u"Plan du phare"_qs}, {u"%20"_qs, u"images/"_qs}},
        {"image missing, remote or outside: its alt text",
         "Absente",
         {u"A Absente B Distante C Dehors D"_qs},
         {u"absente.png"_qs, u"ex.fr"_qs}},
        {"comment dropped",
         "Commentaire",
         {u"Avant."_qs, u"Après fin."_qs},
         {u"note privée"_qs, u"autre"_qs, u"<!--"_qs}},
        {"raw HTML is text", "Brut", {u"<b>gras</b> et <script>x()</script> restent"_qs}, {}},
        {"cross-reference as its words", "Renvoi", {u"Elle pensa à Yann."_qs}, {u"[["_qs}},
        {"scene breaks", "Rupture", {u"A."_qs, u"B."_qs, u"C."_qs}, {u"***"_qs, u"- - -"_qs}},
        {"a link's words, never its address",
         "Lien",
         {u"Voir la carte puis italique."_qs},
         {u"ouessant"_qs, u"carte_"_qs, u"https"_qs}},
    };
    // Six formats by thirteen cases give 78 rows, all served by the texts that casesText() keeps.
    for (const char *format : {"epub", "docx", "odt", "html", "md", "pdf"})
        for (const Case &c : cases)
            QTest::addRow("%s: %s", format, c.name)
                << QString::fromLatin1(format) << QString::fromLatin1(c.chapter) << c.present
                << c.absent;
}

void tst_ExportFormats::markdownReadBack()
{
    QFETCH(QString, format);
    QFETCH(QString, chapter);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString text = casesText(format);
    const QString title = u"Cas "_qs + chapter;
    const qsizetype start = text.indexOf(title);
    QVERIFY2(start >= 0, qPrintable(title + u" not in:\n"_qs + text.left(2000)));
    // A chapter runs to the next "Cas ", and the last one to the end of the text. Both ends leave
    // out the title itself, so a piece cannot be found in the heading instead of the body.
    qsizetype end = text.indexOf(u"Cas "_qs, start + title.size());
    if (end < 0)
        end = text.size();
    const QString section = text.mid(start + title.size(), end - start - title.size());
    // The Markdown export keeps a footnote a footnote, and an image an image: pandoc prints
    // the note at the end of the book and the image's text in brackets.
    if (format == u"md" && chapter == u"Note")
        QVERIFY2(text.contains(present.takeLast()), qPrintable(text));
    if (format == u"md" && chapter == u"Absente")
        present = QStringList{u"A [Absente] B [Distante] C [Dehors] D"_qs};
    for (const QString &piece : present)
        QVERIFY2(section.contains(piece), qPrintable(piece + u" not in:\n"_qs + section));
    for (const QString &piece : absent)
        QVERIFY2(!section.contains(piece), qPrintable(piece + u" in:\n"_qs + section));
    // pandoc does not read PDF, and pdftotext gives words without structure, so that format stops
    // here.
    if (format == u"pdf")
        return;
    // The structure, where pandoc reads it: emphasis kept, headings as headings, the list
    // nested, the table a table.
    const QString markdown = casesText(format, u"markdown"_qs);
    const qsizetype at = markdown.indexOf(title);
    // The chapter has to be located again, since the Markdown text has its own offsets; those
    // found in the plain text do not apply.
    qsizetype next = markdown.indexOf(u"Cas "_qs, at + title.size());
    const QString part = markdown.mid(at, (next < 0 ? markdown.size() : next) - at);
    // Only the opening marks are checked, together with the word after them, because the line
    // break that follows may be written differently in each format.
    if (chapter == u"Emphase")
        QVERIFY2(part.contains(u"*traversa"_qs) && part.contains(u"**revint"_qs),
                 qPrintable(part));
    // The chapter title takes the first heading level, so headings within a page move down by one:
    // the line underlined with = becomes ## and the one underlined with - becomes ###.
    if (chapter == u"Titres")
        QVERIFY2(part.contains(u"## Titre un"_qs) && part.contains(u"### Titre deux"_qs),
                 qPrintable(part));
    // The nesting is checked for epub, html and md only. The pattern leaves the amount of space
    // open because casesText() has already reduced the indentation.
    if (chapter == u"Liste" && format != u"docx" && format != u"odt") {
        static const QRegularExpression nested(u"un\\s*\\n\\s+-\\s+deux\\s*\\n\\s+-\\s+trois"_qs);
        QVERIFY2(nested.match(part).hasMatch(), qPrintable(part));
    }
}

// A picture of the notebook travels inside the book; one from elsewhere never does.
void tst_ExportFormats::imagesEmbedded_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("entry");
    // The number in the name counts the embedded pictures. The cases book has no cover and a
    // single usable picture, so image-1 must be there and image-2 must not.
    QTest::newRow("epub") << u"epub"_qs << u"OEBPS/images/image-1.png"_qs;
    QTest::newRow("docx") << u"docx"_qs << u"word/media/image-1.png"_qs;
    QTest::newRow("odt") << u"odt"_qs << u"Pictures/image-1.png"_qs;
}

void tst_ExportFormats::imagesEmbedded()
{
    QFETCH(QString, format);
    QFETCH(QString, entry);
    // All three formats are zip archives, so listing the entries shows whether the picture is
    // really inside the file and not merely referred to.
    const QString listing =
        run(python(), {u"-c"_qs,
                       u"import sys, zipfile\n"
                       "print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"_qs,
                       exported(u"cas"_qs, format)});
    QVERIFY2(listing.contains(entry), qPrintable(listing));
    // Only the one inside the notebook: the missing, remote and outside ones are not there.
    QVERIFY2(!listing.contains(u"image-2"_qs), qPrintable(listing));
    // pandoc finds it as an image with its text.
    const QString markdown = casesText(format, u"markdown"_qs);
    // (Its reader of this format takes the caption apart from the picture.)
    QVERIFY2(markdown.contains(format == u"odt" ? u"](Pictures/image-1.png)"_qs
                                                : u"![Plan du phare]("_qs),
             qPrintable(markdown.left(4000)));
    // epubcheck() covers the sample and the forty chapters. This book adds the picture, the table,
    // the footnote and the escaped HTML, which must be valid as well.
    if (format == u"epub") {
        int code = -1;
        const QString output =
            run(u"java"_qs,
                {u"-XX:TieredStopAtLevel=1"_qs, u"-XX:+UseSerialGC"_qs, u"-jar"_qs,
                 u"/usr/share/java/epubcheck.jar"_qs, exported(u"cas"_qs, format)},
                &code);
        QVERIFY2(code == 0, qPrintable(output));
    }
}

// A hard-wrapped novel: its line breaks kept as breaks by default, joined as any reader of
// Markdown joins them when the notebook says "retours: joints".
void tst_ExportFormats::lineBreaksFollowTheNotebook_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("joined");
    for (const char *format : {"epub", "docx", "odt", "html", "md"}) {
        QTest::addRow("%s, kept", format) << QString::fromLatin1(format) << false;
        QTest::addRow("%s, joined", format) << QString::fromLatin1(format) << true;
    }
}

void tst_ExportFormats::lineBreaksFollowTheNotebook()
{
    QFETCH(QString, format);
    QFETCH(bool, joined);
    // One notebook for each setting, made by the first row that needs it and used again by the
    // rows for the other formats.
    const QString notebook = m_dir.path() + (joined ? u"/joints"_qs : u"/gardes"_qs);
    if (!QFile::exists(notebook)) {
        QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/roman-a-la-ligne"), notebook));
        if (joined) {
            QFile projet(notebook + u"/projet.md"_qs);
            QVERIFY(projet.open(QIODevice::ReadOnly));
            QByteArray text = projet.readAll();
            projet.close();
            // The setting goes into the project's front matter just below the language. If that
            // line is not in the file nothing is replaced, the breaks are kept, and the joined
            // rows fail on their first search.
            text.replace("langue: fr\n", "langue: fr\nretours: joints\n");
            QVERIFY(writeBytes(notebook + u"/projet.md"_qs, text));
        }
    }
    // Going up one level puts the export beside the notebook, as joints.epub or gardes.epub in
    // m_dir, not among its pages.
    const QString base = notebook + u"/../"_qs + QFileInfo(notebook).fileName();
    QVERIFY(exportAll(notebook, base, format, *ULExportWriter::formatNamed(format)));
    // With --wrap=none pandoc prints a mere line end in the source as a space and a real line
    // break as a newline. The newlines in the result therefore tell kept breaks from joined ones;
    // with its usual wrapping the two could not be told apart.
    const QString text =
        run(u"pandoc"_qs, {u"-f"_qs, format == u"md" ? u"markdown-smart"_qs : format, u"-t"_qs,
                           u"plain"_qs, u"--wrap=none"_qs, base + u'.' + format});
    // A paragraph of five source lines, and an emphasis across two.
    const QString paragraph =
        u"Yann Kervella attendait sur la cale, les mains dans les poches de sa vareuse."_qs;
    const QString broken =
        u"Yann Kervella attendait sur la cale, les mains dans les poches de sa\nvareuse."_qs;
    // The source line ends after "sa". Joined, the sentence reads on with a space; kept, a newline
    // must stand at exactly that place.
    if (joined) {
        QVERIFY2(text.contains(paragraph), qPrintable(text.left(3000)));
        // (The Markdown export keeps the apostrophes as typed.)
        QVERIFY2(text.contains(format == u"md" ? u"de ce qu'elle y trouverait une fois"_qs
                                               : u"de ce qu’elle y trouverait une fois"_qs),
                 qPrintable(text.left(3000)));
    } else {
        QVERIFY2(text.contains(broken), qPrintable(text.left(3000)));
    }
    // Holds for both settings: emphasis that starts on one source line and ends on the next must
    // still be recognised, and not leave its asterisks in the text.
    QVERIFY2(!text.contains(u'*'), qPrintable(text.left(3000)));
}

QTEST_MAIN(tst_ExportFormats)
#include "tst_exportformats.moc"
