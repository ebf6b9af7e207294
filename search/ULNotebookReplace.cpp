#include "ULNotebookReplace.h"

#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULProjectItem.h"

namespace {

enum class CaseForm { None, Lower, Upper, Capitalized, Mixed };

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
    if (upper == letters && letters > 1)
        return CaseForm::Upper;
    if (firstUpper && restLower)
        return CaseForm::Capitalized;
    return CaseForm::Mixed;
}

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

QString ULNotebookReplace::replacedText(ULSearchMatcher &matcher, QStringView text,
                                        const QList<ULTextSpan> &spans, const QString &replacement)
{
    const ULSearchOptions options = matcher.options();
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (const ULTextSpan &span : spans) {
        out += text.mid(from, span.start - from);
        const QStringView found = text.mid(span.start, span.length);
        if (options.regularExpression)
            out += matcher.expandedReplacement(text, span, replacement);
        else if (options.matchCase)
            out += replacement;
        else
            out += replacementKeepingCase(found, replacement);
        from = span.start + span.length;
    }
    out += text.mid(from);
    return out;
}

QList<ULNotebookReplace::PlanEntry> ULNotebookReplace::plan(const QList<ULSearchPage> &pages,
                                                            const QString &query,
                                                            const QString &replacement,
                                                            const ULSearchOptions &options,
                                                            const QString &language)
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
        if (spans.isEmpty())
            continue;
        QString normalized = *text;
        if (normalized.contains(u'\r'))
            normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        PlanEntry entry;
        entry.path = page.path;
        entry.title = page.title;
        entry.section = page.section;
        entry.count = int(spans.size());
        entry.oldText = *text;
        entry.newText = normalized.left(normalized.size() - split.body.size()) +
                        replacedText(matcher, split.body, spans, replacement);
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
    item.setFileURL(path);
    const std::optional<QString> current = item.readContents(error);
    if (!current)
        return false;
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
    const QString renamed = ULProjectItem::normalizedTags({newTag}).value(0);
    if (renamed.isEmpty())
        return entries;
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
        fields.insert(QStringLiteral("tags"), ULProjectItem::stringFromTags(changed));
        PlanEntry entry;
        entry.path = page.path;
        entry.title = page.title;
        entry.section = page.section;
        entry.count = 1;
        entry.oldText = *text;
        entry.newText = ULFrontMatter::stringWithKeys(keys, fields, body);
        if (entry.newText != entry.oldText)
            entries.append(entry);
    }
    return entries;
}

QString ULNotebookReplace::describeFailures(const QList<Failure> &failures)
{
    QStringList lines;
    for (const Failure &failure : failures) {
        lines.append(ULLocalizedString(QStringLiteral("« %1 » : %2"))
                         .arg(failure.title, failure.error.description));
    }
    return lines.join(u'\n');
}
