/*
 * Turns the blocks of a read manuscript into titled Markdown chapters, then stores them as
 * numbered page files. chapters() settles the rule, asks cutsOf() where the chapters begin, slices
 * the block list there and gives each slice to bodyOf(), which builds the page's text with its own
 * footnote numbers. write() takes the resulting list and a destination, and works out numbers and
 * file names from the pages already there. The two steps share no state beyond that list. For a
 * new notebook, the pages must be on disk before createNotebook() runs.
 */
#include "ULManuscriptImport.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULProject.h"
#include "ULSanitizedFileName.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// After the number the line must end or go on through a separator: "Chapitre 12 : Le retour"
// matches, "Chapitre 12 commence ici" does not, so a sentence that mentions a chapter is no cut.
// Number words chain with spaces or hyphens, which is how "Twenty-One" and "quatre-vingt-dix"
// match from a short list.
const QRegularExpression &chapterLine()
{
    static const QString words = QStringLiteral(
        "one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|"
        "fifteen|sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty|sixty|seventy|"
        "eighty|ninety|hundred|first|last|and|"
        "un|une|premier|première|deux|trois|quatre|cinq|six|sept|huit|neuf|dix|onze|douze|"
        "treize|quatorze|quinze|seize|vingts?|trente|quarante|cinquante|soixante|cents?|"
        "dernier|et");
    // One arg() call fills both places of %1: the first number word and those that may follow it.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:chapitre|chapter|chap\\.)\\s+(?:\\d{1,4}|[ivxlcdm]{1,9}|"
                       "(?:%1)(?:[\\s-]+(?:%1))*)\\s*(?:$|[.:\u2014\u2013-]\\s*\\S.{0,80}$|"
                       "[.:]$)|"
                       "^\\s*(?:prologue|[ée]pilogue)\\s*(?:$|[.:\u2014\u2013-]\\s*\\S.{0,60}$)")
            .arg(words),
        QRegularExpression::CaseInsensitiveOption |
            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// bodyOf() both writes this mark and compares with it to find doubled ones, so the two uses must
// have the same text.
QString sceneBreak()
{
    return QStringLiteral("* * *");
}

// The text of the blocks as one page's Markdown, with the footnotes it references.
QString bodyOf(const QList<ULImportBlock> &blocks, const QHash<QString, QString> &footnotes)
{
    QStringList parts;
    for (const ULImportBlock &block : blocks) {
        switch (block.kind) {
        case ULImportBlock::Paragraph:
            parts << block.markdown;
            break;
        case ULImportBlock::Heading:
            // Below the page's own title, never level with it.
            parts << QString(std::max(block.level, 2), u'#') + u' ' + block.markdown;
            break;
        case ULImportBlock::SceneBreak:
            // A break at the page's start or right after another is dropped, and the loop below
            // takes off one left at the end: break, text, break, break, text, break gives text,
            // mark, text.
            if (!parts.isEmpty() && parts.last() != sceneBreak())
                parts << sceneBreak();
            break;
        case ULImportBlock::PageBreak:
            break;
        }
    }
    while (!parts.isEmpty() && parts.last() == sceneBreak())
        parts.removeLast();
    QString body = parts.join(QStringLiteral("\n\n"));
    if (!footnotes.isEmpty()) {
        // The lookahead leaves out "[^3]:", the opening of a definition. Labels are gathered once
        // each, in the order of their first reference, and only if the document has a note for
        // them.
        static const QRegularExpression reference(QStringLiteral(R"(\[\^([^\]\s]+)\](?!:))"));
        QStringList labels;
        QRegularExpressionMatchIterator it = reference.globalMatch(body);
        while (it.hasNext()) {
            const QString label = it.next().captured(1);
            if (footnotes.contains(label) && !labels.contains(label))
                labels << label;
        }
        // Numbered again from 1 in each page, as a reader of the page expects.
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QString from = QStringLiteral("[^%1]").arg(labels.at(i));
            // The \x01 marks a label as already renumbered. If a page refers to "[^2]" and then to
            // "[^1]", plain replacing would turn the first into "[^1]", and the next round would
            // turn both into "[^2]". The marks go once every label is done.
            const QString to = QStringLiteral("[^\x01%1]").arg(i + 1);
            body.replace(from, to);
        }
        body.replace(QStringLiteral("[^\x01"), QStringLiteral("[^"));
        // The note's text is filled in last, so that a "%1" inside it is not taken for a
        // placeholder.
        for (qsizetype i = 0; i < labels.size(); ++i)
            body += QStringLiteral("\n\n[^%1]: %2").arg(i + 1).arg(footnotes.value(labels.at(i)));
    }
    return body;
}

// Gives indexes into `blocks`, in ascending order. Under Headings and ChapterLines an index is
// that of the block holding the title; under PageBreaks it is that of the break itself, which
// callers must step over. Automatic gives no cuts, so it has to be resolved into another rule
// first.
QList<qsizetype> cutsOf(const QList<ULImportBlock> &blocks, ULSplitRule rule, int level)
{
    QList<qsizetype> cuts;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const ULImportBlock &b = blocks.at(i);
        switch (rule) {
        case ULSplitRule::Headings:
            if (b.kind == ULImportBlock::Heading && b.level == level)
                cuts << i;
            break;
        case ULSplitRule::ChapterLines:
            if ((b.kind == ULImportBlock::Paragraph || b.kind == ULImportBlock::Heading) &&
                ULManuscriptImport::isChapterLine(b.plain))
                cuts << i;
            break;
        case ULSplitRule::PageBreaks:
            if (b.kind == ULImportBlock::PageBreak)
                cuts << i;
            break;
        case ULSplitRule::Automatic:
            break;
        }
    }
    return cuts;
}

// The heading level that holds the chapters: the first with two headings or more.
int chapterLevel(const QList<ULImportBlock> &blocks)
{
    // Slot 0 stays unused: clamping keeps each index between 1 and 6, inside the array. One
    // level-1 heading for the book's title and twelve level-2 headings give 2; when no level
    // repeats, the answer is 1.
    int counts[7] = {};
    for (const ULImportBlock &b : blocks) {
        if (b.kind == ULImportBlock::Heading)
            ++counts[std::clamp(b.level, 1, 6)];
    }
    for (int level = 1; level <= 6; ++level) {
        if (counts[level] >= 2)
            return level;
    }
    return 1;
}

// Goes by the kind of the blocks: scene breaks and page breaks alone do not make a chapter.
bool hasText(const QList<ULImportBlock> &blocks)
{
    for (const ULImportBlock &b : blocks) {
        if (b.kind == ULImportBlock::Paragraph || b.kind == ULImportBlock::Heading)
            return true;
    }
    return false;
}

qsizetype chaptersUnder(const QList<ULImportBlock> &blocks, ULSplitRule rule)
{
    const QList<qsizetype> cuts = cutsOf(blocks, rule, chapterLevel(blocks));
    if (rule != ULSplitRule::PageBreaks)
        return cuts.size();
    // A page break separates pieces instead of opening one, so cuts cannot be counted as chapters.
    // Text, break, break, text has cuts 1 and 2 and the slices [0,1), [2,2) and [3,4), two of them
    // with text. A single break between two texts also gives two, from one cut.
    qsizetype pieces = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        const qsizetype end = i < cuts.size() ? cuts.at(i) : blocks.size();
        if (hasText(blocks.mid(start, end - start)))
            ++pieces;
        start = end + 1;
    }
    return pieces;
}

} // namespace

bool ULManuscriptImport::isChapterLine(const QString &plain)
{
    // White space is evened out first, so a heading spread over two lines can still match.
    // Anything over 100 characters is refused before the pattern runs.
    const QString line = plain.simplified();
    return !line.isEmpty() && line.size() <= 100 && chapterLine().match(line).hasMatch();
}

QString ULManuscriptImport::nameOfRule(ULSplitRule rule)
{
    switch (rule) {
    case ULSplitRule::Headings:
        return QStringLiteral("headings");
    case ULSplitRule::ChapterLines:
        return QStringLiteral("chapters");
    case ULSplitRule::PageBreaks:
        return QStringLiteral("pagebreaks");
    case ULSplitRule::Automatic:
        break;
    }
    return QStringLiteral("auto");
}

bool ULManuscriptImport::ruleNamed(const QString &name, ULSplitRule *rule)
{
    // Searching through nameOfRule() keeps both directions on the same names. The comparison is
    // case-sensitive, and `rule` is left untouched when nothing matches.
    for (ULSplitRule r : {ULSplitRule::Automatic, ULSplitRule::Headings, ULSplitRule::ChapterLines,
                          ULSplitRule::PageBreaks}) {
        if (name == nameOfRule(r)) {
            *rule = r;
            return true;
        }
    }
    return false;
}

namespace {

// What comes before the first cut, less the lines that repeat the title and the author.
QList<ULImportBlock> preludeOf(const ULImportedDocument &document, qsizetype firstCut)
{
    QList<ULImportBlock> prelude;
    for (qsizetype i = 0; i < firstCut; ++i) {
        const ULImportBlock &b = document.blocks.at(i);
        const QString plain = b.plain.simplified();
        // The author must not be empty here, since every string ends with an empty one. The 4
        // extra characters let "par " or "by " stand before the name; a longer line that happens
        // to end with the name is kept.
        const bool repeats =
            !plain.isEmpty() &&
            (plain.compare(document.title.simplified(), Qt::CaseInsensitive) == 0 ||
             (!document.author.isEmpty() &&
              plain.endsWith(document.author.simplified(), Qt::CaseInsensitive) &&
              plain.size() <= document.author.size() + 4));
        if (!repeats)
            prelude << b;
    }
    return prelude;
}

} // namespace

QList<ULImportedChapter> ULManuscriptImport::chapters(const ULImportedDocument &document,
                                                      ULSplitRule rule, ULSplitRule *used)
{
    const QList<ULImportBlock> &blocks = document.blocks;
    if (rule == ULSplitRule::Automatic) {
        // Headings stays the choice when no rule gives two chapters. The order of the list below
        // is the order of preference.
        rule = ULSplitRule::Headings;
        for (ULSplitRule r :
             {ULSplitRule::Headings, ULSplitRule::ChapterLines, ULSplitRule::PageBreaks}) {
            if (chaptersUnder(blocks, r) >= 2) {
                rule = r;
                break;
            }
        }
    }
    if (used)
        *used = rule;
    // The same level that chaptersUnder() used, since it comes from the same blocks, so the cuts
    // are those the automatic choice was judged on.
    const int level = chapterLevel(blocks);
    const QList<qsizetype> cuts = cutsOf(blocks, rule, level);

    QList<ULImportedChapter> out;
    // A piece with neither text nor title adds nothing, while a title alone still makes a chapter.
    // The number of an untitled one counts the chapters already added, whatever their titles:
    // after two others it is "Chapitre 3".
    const auto add = [&](QString title, const QList<ULImportBlock> &body) {
        if (!hasText(body) && title.isEmpty())
            return;
        if (title.isEmpty())
            title = ULFormat(ULLocalizedString(QStringLiteral("Chapitre %ld")),
                             {qint64(out.size() + 1)});
        ULImportedChapter chapter;
        chapter.title = title;
        chapter.markdown = bodyOf(body, document.footnotes);
        chapter.words = ULMarkdown::wordCountOfMarkdown(chapter.markdown);
        out.append(chapter);
    };

    // Without any cut the prelude is the whole document, which becomes one chapter under the
    // document's title. With cuts, it is the text before the first of them and gets a page of its
    // own.
    const QList<ULImportBlock> prelude =
        preludeOf(document, cuts.isEmpty() ? blocks.size() : cuts.first());
    if (hasText(prelude)) {
        if (cuts.isEmpty()) {
            add(document.title, prelude);
            return out;
        }
        add(ULLocalizedString(QStringLiteral("Ouverture")), prelude);
    }

    for (qsizetype c = 0; c < cuts.size(); ++c) {
        const qsizetype begin = cuts.at(c);
        const qsizetype end = c + 1 < cuts.size() ? cuts.at(c + 1) : blocks.size();
        QList<ULImportBlock> body = blocks.mid(begin, end - begin);
        QString title;
        if (rule == ULSplitRule::PageBreaks) {
            body.removeFirst(); // the break itself
            while (!body.isEmpty() && body.first().kind == ULImportBlock::PageBreak)
                body.removeFirst();
            // Only the first block after the break can be the title. It is taken out of the body
            // because write() puts the title at the head of the page. A page that opens with
            // ordinary text keeps all of it, and add() numbers it.
            if (!body.isEmpty() &&
                (body.first().kind == ULImportBlock::Heading || isChapterLine(body.first().plain)))
                title = body.takeFirst().plain;
            if (!hasText(body) && title.isEmpty())
                continue;
        } else {
            // The cut block is itself the title, so it leaves the body, which then begins with
            // what follows it.
            title = body.takeFirst().plain;
            // "CHAPITRE XII" over its own heading "Le retour": one title.
            if (rule == ULSplitRule::ChapterLines && !body.isEmpty() &&
                body.first().kind == ULImportBlock::Heading && !isChapterLine(body.first().plain))
                title += QStringLiteral(" \u2013 ") + body.takeFirst().plain;
        }
        add(title, body);
    }
    return out;
}

namespace {

// `count` is the highest number about to be given, not how many pages there are. A page named "007
// - ..." gives a width of 3, so new numbers line up with the old ones; with no numbered page, 12
// chapters give 2 and 120 give 3.
int numberWidth(const QList<ULProjectItemPtr> &pages, qsizetype count)
{
    static const QRegularExpression digits(QStringLiteral(R"(^\s*(\d+))"));
    int width = 0;
    for (const ULProjectItemPtr &page : pages) {
        if (page->number() <= 0)
            continue;
        const QRegularExpressionMatch m =
            digits.match(ULFileSystem::lastComponent(page->filePath()));
        if (m.hasMatch())
            width = std::max(width, int(m.capturedLength(1)));
    }
    if (width == 0)
        width = 2;
    return std::max(width, int(QString::number(count).size()));
}

// Also the answer when the destination is a file, or a folder that cannot be listed.
ULError notEmpty(const QString &folder)
{
    return ULError::program(
        ULErrorCode::FileWhereFolderExpected,
        ULFormat(ULLocalizedString(QStringLiteral("Le dossier « %@ » n'est pas vide : le "
                                                  "manuscrit doit aller dans un carnet ou dans "
                                                  "un nouveau dossier.")),
                 {ULFileSystem::readablePath(ULFileSystem::lastComponent(folder))}));
}

} // namespace

bool ULManuscriptImport::write(const ULImportedDocument &document,
                               const QList<ULImportedChapter> &chapters,
                               const QString &destination, QStringList *written, ULError *error)
{
    const QString folder = ULFileSystem::standardizedPath(destination);
    // Asked before anything is written, because the answer decides the numbering now and, at the
    // end, whether a notebook has to be made.
    const bool existing = ULProject::isNotebookFolder(folder);
    std::unique_ptr<ULProject> project;
    qint64 first = 1;
    QList<ULProjectItemPtr> pages;
    if (existing) {
        project = ULProject::openNotebook(folder, error);
        if (!project)
            return false;
        pages = project->itemsInSection(ULSection::Book);
        // One past the highest number, leaving gaps alone: pages 1, 2 and 7 give 8. A Book without
        // pages starts at 1.
        for (const ULProjectItemPtr &page : pages)
            first = std::max(first, page->number() + 1);
    } else {
        // This has to come before makePath() and the page files, after which the folder could no
        // longer be told from one that was already in use.
        if (ULFileSystem::exists(folder)) {
            QList<ULFileSystem::Entry> entries;
            if (!ULFileSystem::isDirectory(folder) ||
                !ULFileSystem::listDirectory(folder, &entries) || !entries.isEmpty()) {
                ULSetError(error, notEmpty(folder));
                return false;
            }
        }
        // Serves here to give the path of the Book; createNotebook() replaces it once the pages
        // are written.
        project = std::make_unique<ULProject>(folder);
    }
    const QString book = project->pathForSection(ULSection::Book);
    if (!ULFileSystem::makePath(book, error))
        return false;
    const int width = numberWidth(pages, first + chapters.size() - 1);
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const ULImportedChapter &chapter = chapters.at(i);
        const QString number = QStringLiteral("%1").arg(first + i, width, 10, QLatin1Char('0')) +
                               QStringLiteral(" - ");
        const QString title = ULSanitizedFileName(chapter.title, number.toUtf8().size() + 3 + 4);
        // The heading takes the chapter's title, not the file name made from it, and simplified()
        // keeps it on one line.
        const QString text = QStringLiteral("# ") + chapter.title.simplified() +
                             QStringLiteral("\n\n") + chapter.markdown +
                             (chapter.markdown.isEmpty() ? QString() : QStringLiteral("\n"));
        // createFile never replaces: a name taken gets " 2", " 3"...
        for (int counter = 1;; ++counter) {
            const QString name = number + title +
                                 (counter > 1 ? QStringLiteral(" %1").arg(counter) : QString()) +
                                 QStringLiteral(".md");
            const QString path = book + u'/' + name;
            ULError failure;
            if (ULFileSystem::createFile(path, ULProjectItem::encodedContents(text), &failure)) {
                if (written)
                    written->append(path);
                break;
            }
            // Only a name already taken leads to another try, up to a counter of 1001; any other
            // failure stops the import. Pages created before that stay on disk, and `written`
            // lists them.
            if (failure.code != EEXIST || counter > 1000) {
                ULSetError(error, failure);
                return false;
            }
        }
    }
    // An existing notebook keeps its own title and author: the document's are used only for a new
    // one.
    if (existing)
        return true;
    // The notebook is made around the chapters, so that it gets no empty first chapter.
    project = ULProject::createNotebook(folder, document.title, error);
    if (!project)
        return false;
    if (!document.author.isEmpty()) {
        project->setAuthor(document.author);
        if (!project->saveMetadata(error))
            return false;
    }
    return true;
}
