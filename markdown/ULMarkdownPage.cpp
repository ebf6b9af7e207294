#include "ULMarkdown.h"

#include "ULFrontMatter.h"
#include "ULLocalization.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace {

// Paper and ink, the theme's colours; every <hr>, a scene break, is drawn as a centred ornament.
const char StyleSheet[] =
    "html { background: #faf6ea; }"
    "body { margin: 0; padding: 36px 44px 80px; font: 17px/1.6 Georgia, serif; color: #2b2621; }"
    "#contenu { max-width: 640px; margin: 0 auto; }"
    "h1, h2, h3, h4, h5, h6 { line-height: 1.25; margin: 1.4em 0 .6em; }"
    "h1 { font-size: 1.8em; text-align: center; margin-top: .3em; }"
    "h2 { font-size: 1.4em; }"
    " h3 { font-size: 1.2em; }"
    " h4, h5, h6 { font-size: 1em; }"
    "p { margin: 0 0 .9em; text-align: justify; -webkit-hyphens: auto; }"
    "blockquote { margin: 1em 0; padding: .1em 0 .1em 1.2em; border-left: 3px solid #c9b994; "
    "color: #5a5046; font-style: italic; }"
    "hr { border: 0; height: 1.4em; margin: 1.4em 0; text-align: center; }"
    "hr:after { content: '\\2766'; color: #9e3434; font-size: 1.2em; }"
    "ul, ol { margin: 0 0 .9em; padding-left: 1.6em; }"
    "code { font: 14px Menlo, Monaco, monospace; background: #efe8d6; padding: 1px 4px; "
    "border-radius: 3px; }"
    "pre { background: #efe8d6; padding: 10px 14px; border-radius: 4px; overflow: auto; }"
    "pre code { background: none; padding: 0; }"
    "a { color: #385f99; }"
    ".lien { color: #7a5794; border-bottom: 1px dotted #7a5794; }"
    ".tags { margin: 0 0 1.2em; text-align: left; }"
    ".tag { display: inline-block; font: 12px 'Lucida Grande', sans-serif; background: #e8dec7; "
    "color: #5a5046; padding: 2px 9px; border-radius: 10px; margin-right: 5px; }"
    "img { max-width: 100%; }"
    "del { color: #8c8070; }"
    ".vide { color: #b0a48f; font-style: italic; text-align: center; margin-top: 4em; }";

// The night's paper: the same page, its colours only, set after the day's so that they win.
// They are the theme's dark paper, ink, faint ink and section colours.
const char DarkStyleSheet[] = "html { background: #1e1b18; }"
                              "body { color: #e8dfce; }"
                              "blockquote { border-left: 3px solid #5a5045; color: #cfc3ad; }"
                              "hr:after { color: #de746e; }"
                              "code { background: #2e2924; }"
                              "pre { background: #2e2924; }"
                              "pre code { background: none; }"
                              "a { color: #78a2de; }"
                              ".lien { color: #b894d4; border-bottom: 1px dotted #b894d4; }"
                              ".tag { background: #2b2723; color: #cfc3ad; }"
                              "del { color: #aca291; }"
                              ".vide { color: #aca291; }";

// Created on the first count and reset onto each text; building the rules again per call would
// cost more than walking a short page. One a thread: an iterator holds the text it walks, and the
// history counts versions on its own threads while the window counts the page.
icu::BreakIterator *wordIterator()
{
    static thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            created.reset();
        return created;
    }();
    return iterator.get();
}

bool isWordStatus(int32_t status)
{
    // Letters, numbers, kana and ideographs; the "none" range is spaces, punctuation and symbols.
    return status >= UBRK_WORD_NONE_LIMIT && status < UBRK_WORD_IDEO_LIMIT;
}

} // namespace

QString ULMarkdown::styleSheet()
{
    return QString::fromLatin1(StyleSheet);
}

QString ULMarkdown::darkStyleSheet()
{
    return QString::fromLatin1(DarkStyleSheet);
}

QString ULMarkdown::contentElementId()
{
    return QStringLiteral("contenu");
}

QString ULMarkdown::pageWithBodyHTML(const QString &bodyHTML, const QString &language, Paper paper)
{
    // Plain concatenation, not a format: the body may itself hold "%@".
    QString page;
    page.reserve(bodyHTML.size() + int(sizeof StyleSheet) + int(sizeof DarkStyleSheet) + 160);
    page.append(QLatin1StringView("<!DOCTYPE html>\n<html lang=\""));
    // A dictionary's tag, "fr_CA", is written as the language tag HTML knows, "fr-CA".
    page.append(QString(language.isEmpty() ? ULLocalization::currentLanguage() : language)
                    .replace(u'_', u'-'));
    page.append(QLatin1StringView("\"><head><meta charset=\"utf-8\"><style>"));
    page.append(QLatin1StringView(StyleSheet));
    if (paper == Paper::Dark)
        page.append(QLatin1StringView(DarkStyleSheet));
    page.append(QLatin1StringView("</style></head><body><div id=\"contenu\">"));
    page.append(bodyHTML);
    page.append(QLatin1StringView("</div></body></html>"));
    return page;
}

quint64 ULMarkdown::wordCountOfMarkdown(const QString &markdown)
{
    QString body;
    ULFrontMatter::fieldsFromString(markdown, &body);
    return wordCountOfText(body);
}

quint64 ULMarkdown::wordCountOfText(QStringView text)
{
    icu::BreakIterator *words = wordIterator();
    if (text.isEmpty() || !words)
        return 0;

    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUChars(&utext, reinterpret_cast<const UChar *>(text.utf16()), int64_t(text.size()),
                     &status);
    words->setText(&utext, status);
    quint64 count = 0;
    if (U_SUCCESS(status)) {
        words->first();
        while (words->next() != icu::BreakIterator::DONE) {
            if (isWordStatus(words->getRuleStatus()))
                ++count;
        }
    }
    // The iterator keeps a clone that points into the text; leave it on an empty text instead.
    status = U_ZERO_ERROR;
    utext_openUChars(&utext, nullptr, 0, &status);
    words->setText(&utext, status);
    utext_close(&utext);
    return count;
}
