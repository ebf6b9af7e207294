#include "ULCompiledRegex.h"

#include <QCoreApplication>
#include <QThread>

#include <unicode/utext.h>

#include <algorithm>

#include <unordered_map>

namespace {

using Cache = std::unordered_map<QString, std::unique_ptr<ULCompiledRegex>>;

Cache &cache()
{
    static Cache entries;
    return entries;
}

// The cache and each entry's matcher are shared without a lock, which a conversion at every
// pause in typing could not afford: they are the main thread's alone. Checked in debug builds,
// and wherever UL_CHECK_THREADS is set (every test run), so that a worker converting Markdown
// stops the suite instead of corrupting a matcher now and then.
void checkMainThread()
{
#ifdef QT_NO_DEBUG
    static const bool wanted = qEnvironmentVariableIsSet("UL_CHECK_THREADS");
    if (!wanted)
        return;
#endif
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        qFatal("The cache of compiled expressions used off the main thread");
}

} // namespace

ULCompiledRegex::ULCompiledRegex(std::unique_ptr<icu::RegexPattern> pattern,
                                 std::unique_ptr<icu::RegexMatcher> matcher)
    : m_pattern(std::move(pattern)), m_matcher(std::move(matcher))
{
    // Only matters for a search limited by a hint: with the whole text as the region, opaque and
    // transparent bounds are the same.
    m_matcher->useTransparentBounds(true);
}

ULCompiledRegex *ULCompiledRegex::cached(const QString &pattern)
{
    checkMainThread();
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
    checkMainThread();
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

bool ULCompiledRegex::findFrom(QStringView text, qsizetype from, const Hint &hint, qsizetype limit,
                               UErrorCode &status)
{
    // Without a first character the matcher goes on from its last match itself.
    if (hint.first.isNull())
        return m_matcher->find(status);
    const qsizetype at = text.indexOf(hint.first, from);
    if (at < 0 || at >= limit)
        return false;
    // The region always begins at 0 and its bounds are transparent, so look-behind still sees
    // what lies before `at`, and look-ahead what lies past `limit`.
    m_matcher->region(0, int64_t(limit), int64_t(at), status);
    return U_SUCCESS(status) && m_matcher->find(status);
}

bool ULCompiledRegex::replaceAll(QStringView text, QStringView replacement, QString *out)
{
    return replaceAll(text, replacement, out, Hint());
}

bool ULCompiledRegex::replaceAll(QStringView text, QStringView replacement, QString *out,
                                 const Hint &hint)
{
    return replaceAll(text, replacement, out, hint, nullptr);
}

bool ULCompiledRegex::replaceAll(QStringView text, QStringView replacement, QString *out,
                                 const Hint &hint, GroupWriter writer)
{
    const qsizetype limit = hint.limit < 0 ? text.size() : std::min(hint.limit, text.size());
    if (!hint.first.isNull() && text.left(limit).indexOf(hint.first) < 0)
        return false;
    resetOnto(text);
    UErrorCode status = U_ZERO_ERROR;
    if (!findFrom(text, 0, hint, limit, status) || U_FAILURE(status))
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
        const qsizetype replacementStart = out->size();
        bool refused = false;
        for (qsizetype i = 0; i < replacement.size() && !refused; ++i) {
            const QChar c = replacement.at(i);
            if (c == u'$' && i + 1 < replacement.size()) {
                const char16_t d = replacement.at(i + 1).unicode();
                if (d >= u'0' && d <= u'9' && int32_t(d - u'0') <= groupCount) {
                    const int32_t g = int32_t(d - u'0');
                    const int64_t gs = m_matcher->start64(g, status);
                    const int64_t ge = m_matcher->end64(g, status);
                    if (U_SUCCESS(status) && gs >= 0) {
                        const QStringView group = text.mid(qsizetype(gs), qsizetype(ge - gs));
                        if (!writer)
                            out->append(group);
                        else if (!writer(out, g, group))
                            refused = true;
                    }
                    status = U_ZERO_ERROR;
                    ++i;
                    continue;
                }
            }
            out->append(c);
        }
        if (refused) {
            out->truncate(replacementStart);
            out->append(text.mid(start, end - start));
        }
        copied = end;
        // A match that begins with a given character is never empty, so the next search can
        // start at its end.
        if (!findFrom(text, end, hint, limit, status) || U_FAILURE(status))
            break;
    }
    out->append(text.mid(copied));
    return true;
}
