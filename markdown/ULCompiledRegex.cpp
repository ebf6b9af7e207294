#include "ULCompiledRegex.h"

#include <unicode/utext.h>

#include <unordered_map>

namespace {

using Cache = std::unordered_map<QString, std::unique_ptr<ULCompiledRegex>>;

Cache &cache()
{
    static Cache entries;
    return entries;
}

} // namespace

ULCompiledRegex::ULCompiledRegex(std::unique_ptr<icu::RegexPattern> pattern,
                                 std::unique_ptr<icu::RegexMatcher> matcher)
    : m_pattern(std::move(pattern)), m_matcher(std::move(matcher))
{
}

ULCompiledRegex *ULCompiledRegex::cached(const QString &pattern)
{
    Cache &entries = cache();
    const auto found = entries.find(pattern);
    if (found != entries.end())
        return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const icu::UnicodeString source(false, reinterpret_cast<const UChar *>(pattern.utf16()),
                                    int32_t(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return nullptr;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
    if (U_FAILURE(status) || !matcher)
        return nullptr;
    auto entry = std::make_unique<ULCompiledRegex>(std::move(compiled), std::move(matcher));
    ULCompiledRegex *result = entry.get();
    entries.emplace(pattern, std::move(entry));
    return result;
}

void ULCompiledRegex::resetOnto(QStringView text)
{
    // The matcher keeps a shallow clone of this UText, which points at the QString's own code
    // units; it is only used until the next reset, while the caller still holds the text.
    UErrorCode status = U_ZERO_ERROR;
    UText input = UTEXT_INITIALIZER;
    utext_openUChars(&input, reinterpret_cast<const UChar *>(text.utf16()), int64_t(text.size()),
                     &status);
    m_matcher->reset(&input);
    utext_close(&input);
}

bool ULCompiledRegex::firstMatch(QStringView text, Groups *groups)
{
    resetOnto(text);
    UErrorCode status = U_ZERO_ERROR;
    if (!m_matcher->find(status) || U_FAILURE(status))
        return false;
    if (groups) {
        const int32_t count = m_matcher->groupCount();
        groups->resize(count + 1);
        for (int32_t g = 0; g <= count; ++g) {
            const int64_t start = m_matcher->start64(g, status);
            const int64_t end = m_matcher->end64(g, status);
            if (U_FAILURE(status) || start < 0)
                (*groups)[g] = Group();
            else
                (*groups)[g] = Group{qsizetype(start), qsizetype(end - start)};
        }
    }
    return true;
}

bool ULCompiledRegex::findFrom(QStringView text, qsizetype from, QChar first, UErrorCode &status)
{
    // Without a first character the matcher goes on from its last match itself.
    if (first.isNull())
        return m_matcher->find(status);
    const qsizetype at = text.indexOf(first, from);
    if (at < 0)
        return false;
    // find(start) begins a fresh search at `start` over the whole text, so look-behind still
    // sees what lies before it.
    return m_matcher->find(int64_t(at), status);
}

bool ULCompiledRegex::replaceAll(QStringView text, QStringView replacement, QString *out,
                                 QChar first)
{
    const qsizetype firstAt = first.isNull() ? 0 : text.indexOf(first);
    if (firstAt < 0)
        return false;
    resetOnto(text);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = first.isNull() ? m_matcher->find(status)
                                      : m_matcher->find(int64_t(firstAt), status);
    if (!found || U_FAILURE(status))
        return false;

    const int32_t groupCount = m_matcher->groupCount();
    out->reserve(out->size() + text.size() + text.size() / 4 + 32);
    qsizetype copied = 0;
    for (;;) {
        const qsizetype start = qsizetype(m_matcher->start64(status));
        const qsizetype end = qsizetype(m_matcher->end64(status));
        if (U_FAILURE(status))
            break;
        out->append(text.mid(copied, start - copied));
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const QChar c = replacement.at(i);
            if (c == u'$' && i + 1 < replacement.size()) {
                const char16_t d = replacement.at(i + 1).unicode();
                if (d >= u'0' && d <= u'9' && int32_t(d - u'0') <= groupCount) {
                    const int32_t g = int32_t(d - u'0');
                    const int64_t gs = m_matcher->start64(g, status);
                    const int64_t ge = m_matcher->end64(g, status);
                    if (U_SUCCESS(status) && gs >= 0)
                        out->append(text.mid(qsizetype(gs), qsizetype(ge - gs)));
                    status = U_ZERO_ERROR;
                    ++i;
                    continue;
                }
            }
            out->append(c);
        }
        copied = end;
        // A match that begins with `first` is never empty, so the next search starts at its end.
        if (!findFrom(text, end, first, status) || U_FAILURE(status))
            break;
    }
    out->append(text.mid(copied));
    return true;
}
