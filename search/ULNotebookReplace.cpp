/*
 * Plans, applies and reverses replacements over the pages of a notebook. Planning writes nothing:
 * it pairs each page's whole old text with its whole new one, and a text replacement adds short
 * excerpts to show. Applying reads each page again and writes only when it still holds the old
 * text, so an edit made in between is kept and reported as a failure. What was written comes back
 * in a form that undo takes to do the same with the texts exchanged. Renaming a tag gives a plan
 * of the same type, so it goes through the same steps.
 */
#include "ULNotebookReplace.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULProjectItem.h"

namespace {

enum class CaseForm { None, Lower, Upper, Capitalized, Mixed };

// Only letters count, so digits and punctuation never change the form, and letters without case
// pass for lower. "Chat" is Capitalized, "CHAT" is Upper, while "iPhone" and "New York" are both
// Mixed.
CaseForm caseFormOf(QStringView text)
{
    int letters = 0;
    int upper = 0;
    bool firstUpper = false;
    bool restLower = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isLetter())
            continue;
        const bool isUpper = c.isUpper() || c.isTitleCase();
        if (letters == 0)
            firstUpper = isUpper;
        else if (isUpper)
            restLower = false;
        upper += isUpper ? 1 : 0;
        ++letters;
    }
    if (letters == 0)
        return CaseForm::None;
    if (upper == 0)
        return CaseForm::Lower;
    // A single capital fits both Upper and Capitalized. It is taken as Capitalized, so that
    // replacing "A" by "the" gives "The" and not "THE".
    if (upper == letters && letters > 1)
        return CaseForm::Upper;
    if (firstUpper && restLower)
        return CaseForm::Capitalized;
    return CaseForm::Mixed;
}

// Skips what comes before the first letter: "(word" becomes "(Word". The letter is replaced as a
// string because its upper form may be longer, as "ß" gives "SS".
QString withFirstLetterUpper(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i).isLetter()) {
            out.replace(i, 1, out.mid(i, 1).toUpper());
            break;
        }
    }
    return out;
}

} // namespace

// Gives the replacement the case of the match: with "chien" typed, "chat" gives "chien", "Chat"
// gives "Chien" and "CHAT" gives "CHIEN". A replacement of mixed case, such as "iPad", was typed
// that way for a reason the match cannot know, so it is not lowered: a lower-case match leaves it
// alone, a capitalized one only raises its first letter. A match without letters, or of mixed
// case, takes the replacement as typed.
QString ULNotebookReplace::replacementKeepingCase(QStringView match, const QString &replacement)
{
    const CaseForm form = caseFormOf(match);
    const CaseForm typed = caseFormOf(replacement);
    const bool plain =
        typed == CaseForm::Lower || typed == CaseForm::Capitalized || typed == CaseForm::Upper;
    switch (form) {
    case CaseForm::Upper:
        return replacement.toUpper();
    case CaseForm::Capitalized:
        return withFirstLetterUpper(plain ? replacement.toLower() : replacement);
    case CaseForm::Lower:
        return plain ? replacement.toLower() : replacement;
    case CaseForm::None:
    case CaseForm::Mixed:
        break;
    }
    return replacement;
}

QStringList ULNotebookReplace::replacementsFor(ULSearchMatcher &matcher, QStringView text,
                                               const QList<ULTextSpan> &spans,
                                               const QString &replacement)
{
    const ULSearchOptions options = matcher.options();
    // An expression's replacement is expanded by the matcher, and the case of the match is not
    // carried over even when the search ignores case.
    if (options.regularExpression)
        return matcher.expandedReplacements(text, spans, replacement);
    QStringList out;
    out.reserve(spans.size());
    for (const ULTextSpan &span : spans) {
        out.append(options.matchCase
                       ? replacement
                       : replacementKeepingCase(text.mid(span.start, span.length), replacement));
    }
    return out;
}

QString ULNotebookReplace::replacedText(ULSearchMatcher &matcher, QStringView text,
                                        const QList<ULTextSpan> &spans, const QString &replacement)
{
    return rebuiltText(text, spans, replacementsFor(matcher, text, spans, replacement));
}

// The spans must be in ascending order, apart from each other and inside `text`, since each step
// copies the gap from the end of the last one. In "a cat, a dog", the spans {2, 3} and {9, 3} with
// "cow" and "pig" give "a cow, a pig". A replacement missing from the list counts as empty, which
// deletes its match.
QString ULNotebookReplace::rebuiltText(QStringView text, const QList<ULTextSpan> &spans,
                                       const QStringList &replacements)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const ULTextSpan &span = spans.at(i);
        out += text.mid(from, span.start - from);
        out += replacements.value(i);
        from = span.start + span.length;
    }
    out += text.mid(from);
    return out;
}

namespace {

// The characters of the line kept on each side of a change in the preview.
constexpr qsizetype ChangeContext = 40;

// Never cuts a surrogate pair or a letter from its accent.
qsizetype safeBoundary(QStringView text, qsizetype index)
{
    // Moves only backwards, over as many marks as there are: between "e" and a combining accent,
    // index 1 becomes 0. Both ends of the text are returned as they are.
    while (index > 0 && index < text.size() &&
           (text.at(index).isLowSurrogate() || text.at(index).isMark()))
        --index;
    return index;
}

// Builds the excerpts shown for a page. Line numbers are those of the whole page, so the first
// line of the body is `linesBefore` + 1. Breaks are counted from one match's start to the next,
// which reads each stretch once but needs the spans in ascending order.
QList<ULNotebookReplace::Change> changesOf(QStringView body, int linesBefore,
                                           const QList<ULTextSpan> &spans,
                                           const QStringList &replacements)
{
    QList<ULNotebookReplace::Change> changes;
    int line = linesBefore + 1;
    qsizetype counted = 0;
    qsizetype lineStart = 0;
    for (qsizetype index = 0; index < spans.size(); ++index) {
        const ULTextSpan &span = spans.at(index);
        // Only the excerpts are limited: the plan's count and new text still cover every match.
        if (changes.size() >= ULNotebookReplace::MaximumChangesShown)
            break;
        const QStringView passed = body.mid(counted, span.start - counted);
        const qsizetype lastBreak = passed.lastIndexOf(u'\n');
        // With 3 lines before and the body "a\nb cat", the match starts at 4; the text passed
        // holds one break, at 1, so the line is 5 and starts at 2.
        if (lastBreak >= 0) {
            line += int(passed.count(u'\n'));
            lineStart = counted + lastBreak + 1;
        }
        counted = span.start;
        qsizetype lineEnd = body.indexOf(u'\n', span.start);
        if (lineEnd < 0)
            lineEnd = body.size();
        const qsizetype end = span.start + span.length;
        const qsizetype from = safeBoundary(body, std::max(lineStart, span.start - ChangeContext));
        // In a line of 200 characters, a match at 100 of length 5 shows 60 to 145. When the match
        // runs over a line end, `lineEnd` falls inside it and the bound would come before the
        // match's own end; the outer max brings it back there, leaving no tail.
        const qsizetype to =
            std::max(safeBoundary(body, std::min(lineEnd, end + ChangeContext)), end);
        const QString leading = from > lineStart ? QStringLiteral("…") : QString();
        const QString trailing = to < lineEnd ? QStringLiteral("…") : QString();
        const QString head = leading + body.mid(from, span.start - from).toString();
        const QString tail = body.mid(end, std::max<qsizetype>(0, to - end)).toString() + trailing;
        const QString replaced = replacements.value(index);
        ULNotebookReplace::Change change;
        change.line = line;
        // A match that runs over a line end is shown on one line.
        change.before = QString(head + body.mid(span.start, span.length).toString() + tail)
                            .replace(u'\n', u' ')
                            .replace(u'\t', u' ');
        change.after = QString(head + replaced + tail).replace(u'\n', u' ').replace(u'\t', u' ');
        // Both spans start after the same head, ellipsis included. They stay right because breaks
        // and tabs were replaced one for one by spaces.
        change.beforeSpan = {head.size(), span.length};
        change.afterSpan = {head.size(), replaced.size()};
        changes.append(change);
    }
    return changes;
}

} // namespace

// An invalid query gives an empty plan, and a page that cannot be read is left out without a
// report. `tooComplex` may be null.
QList<ULNotebookReplace::PlanEntry>
ULNotebookReplace::plan(const QList<ULSearchPage> &pages, const QString &query,
                        const QString &replacement, const ULSearchOptions &options,
                        const QString &language, QStringList *tooComplex)
{
    QList<PlanEntry> entries;
    ULSearchMatcher matcher(query, options, language);
    if (!matcher.isValid())
        return entries;
    for (const ULSearchPage &page : pages) {
        const std::optional<QString> text = ULNotebookSearch::readPage(page);
        if (!text)
            continue;
        const ULNotebookSearch::PageText split = ULNotebookSearch::splitPage(*text);
        const QList<ULTextSpan> spans = matcher.matches(split.body);
        // Tested before the spans are looked at: matches found before the stop are dropped, so no
        // page is replaced in part, and a page stopped with none is still reported.
        if (matcher.lastStop() == ULSearchMatcher::Stop::TooComplex) {
            if (tooComplex)
                tooComplex->append(page.title);
            continue;
        }
        if (spans.isEmpty())
            continue;
        // The part ahead of the body is found by length, so the body must be the tail of this text
        // with its line ends turned to "\n". If the two differed in length, the cut would fall in
        // the wrong place. The new text therefore has "\n" throughout.
        QString normalized = *text;
        if (normalized.contains(u'\r'))
            normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        PlanEntry entry;
        entry.path = page.path;
        entry.title = page.title;
        entry.section = page.section;
        entry.count = int(spans.size());
        // Kept as read, "\r\n" included, because rewrite() compares it with the file's contents
        // and undo writes it back.
        entry.oldText = *text;
        const QStringList replacements = replacementsFor(matcher, split.body, spans, replacement);
        entry.newText = normalized.left(normalized.size() - split.body.size()) +
                        rebuiltText(split.body, spans, replacements);
        entry.changes = changesOf(split.body, split.linesBefore, spans, replacements);
        entries.append(entry);
    }
    return entries;
}

namespace {

// Writes `newText` over the page when it still holds `expected`.
bool rewrite(const QString &path, const QString &expected, const QString &newText,
             const QString &folder, ULError *error)
{
    ULProjectItem item;
    item.setFilePath(path);
    const std::optional<QString> current = item.readContents(error);
    if (!current)
        return false;
    // The whole text is compared, line ends and front matter included, so any change at all stops
    // the write.
    if (*current != expected) {
        ULSetError(error,
                   ULError::program(ULErrorCode::ChangedSinceRead,
                                    ULLocalizedString(QStringLiteral(
                                        "La page a changé depuis : elle n’a pas été modifiée."))));
        return false;
    }
    return item.writeContentsWithin(newText, folder, error);
}

} // namespace

// Each page stands alone: a failure is recorded and the rest are still written, so an outcome can
// hold both lists.
ULNotebookReplace::Outcome ULNotebookReplace::apply(const QList<PlanEntry> &plan,
                                                    const QString &notebookFolder,
                                                    const BeforeWriting &beforeWriting)
{
    Outcome outcome;
    QStringList paths;
    for (const PlanEntry &entry : plan) {
        if (entry.included)
            paths.append(entry.path);
    }
    if (paths.isEmpty())
        return outcome;
    // Called once, before the first write, with the path of every included page, even those that
    // then fail. It is not called when nothing is included.
    if (beforeWriting)
        beforeWriting(paths);
    for (const PlanEntry &entry : plan) {
        if (!entry.included)
            continue;
        ULError error;
        if (rewrite(entry.path, entry.oldText, entry.newText, notebookFolder, &error))
            outcome.written.append({entry.path, entry.title, entry.oldText, entry.newText});
        else
            outcome.failures.append({entry.path, entry.title, error});
    }
    return outcome;
}

// Goes through the same check as apply with the texts exchanged: a page edited since the
// replacement is reported and left alone. The outcome holds the exchanged texts too, so handing
// its written list to undo again redoes the replacement.
ULNotebookReplace::Outcome ULNotebookReplace::undo(const QList<Written> &written,
                                                   const QString &notebookFolder,
                                                   const BeforeWriting &beforeWriting)
{
    Outcome outcome;
    QStringList paths;
    for (const Written &page : written)
        paths.append(page.path);
    if (paths.isEmpty())
        return outcome;
    if (beforeWriting)
        beforeWriting(paths);
    for (const Written &page : written) {
        ULError error;
        if (rewrite(page.path, page.newText, page.oldText, notebookFolder, &error))
            outcome.written.append({page.path, page.title, page.newText, page.oldText});
        else
            outcome.failures.append({page.path, page.title, error});
    }
    return outcome;
}

QList<ULNotebookReplace::PlanEntry>
ULNotebookReplace::tagRenamePlan(const QList<ULSearchPage> &pages, const QString &oldTag,
                                 const QString &newTag)
{
    QList<PlanEntry> entries;
    // Only the first tag of the normalized form is used; if nothing is left of it, the plan is
    // empty.
    const QString renamed = ULProjectItem::normalizedTags({newTag}).value(0);
    if (renamed.isEmpty())
        return entries;
    // Case is ignored, so renaming "work" also reaches "Work", and a rename that only changes the
    // case is possible.
    const auto sameTag = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    for (const ULSearchPage &page : pages) {
        const std::optional<QString> text = ULNotebookSearch::readPage(page);
        if (!text)
            continue;
        QString body;
        QStringList keys;
        ULFrontMatter::Fields fields = ULFrontMatter::fieldsFromString(*text, &body, &keys);
        const QStringList tags =
            ULProjectItem::tagsFromString(fields.value(QStringLiteral("tags")));
        bool found = false;
        QStringList changed;
        for (const QString &tag : tags) {
            if (sameTag(tag, oldTag)) {
                found = true;
                changed.append(renamed);
            } else {
                changed.append(tag);
            }
        }
        if (!found)
            continue;
        // The other tags keep their order and spelling, and the renamed one takes the old one's
        // place.
        fields.insert(QStringLiteral("tags"), ULProjectItem::stringFromTags(changed));
        PlanEntry entry;
        entry.path = page.path;
        entry.title = page.title;
        entry.section = page.section;
        // Counts the page's rename as one, however many of its tags matched; no excerpts are
        // filled in.
        entry.count = 1;
        entry.oldText = *text;
        entry.newText = ULFrontMatter::stringWithKeys(keys, fields, body);
        // Leaves out a page whose text comes out the same, as when the tag already has the new
        // spelling, so that it is not written for nothing.
        if (entry.newText != entry.oldText)
            entries.append(entry);
    }
    return entries;
}

QString ULNotebookReplace::describeFailures(const QList<Failure> &failures)
{
    QStringList lines;
    for (const Failure &failure : failures) {
        // Both values go in through one arg() call: with two in a row, a "%2" in a page's title
        // would be taken for the place of the description.
        lines.append(ULLocalizedString(QStringLiteral("« %1 » : %2"))
                         .arg(failure.title, failure.error.description));
    }
    return lines.join(u'\n');
}
