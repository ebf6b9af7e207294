// The light preview's reading of HTML on any text, and on what the converter makes of it: the
// pieces always give the fragment back, the content found is part of the document, and the style
// sheet is only touched where a content string is.
#include "FuzzSupport.h"
#include "ULHTMLBlocks.h"
#include "ULMarkdown.h"

namespace {

void checkBlocks(const QString &fragment)
{
    QString joined;
    for (QStringView block : ULHTMLBlocks::topLevelBlocks(fragment)) {
        UL_FUZZ_CHECK(!block.isEmpty());
        joined += block;
    }
    UL_FUZZ_CHECK(joined == fragment);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = UlFuzz::textFromBytes(data, size);
    checkBlocks(text);

    const ULHTMLBlocks::Document document =
        ULHTMLBlocks::parseDocument(text, QStringLiteral("contenu"));
    UL_FUZZ_CHECK(text.contains(document.content));
    UL_FUZZ_CHECK(document.styleSheet.size() <= text.size());

    if (!text.contains(QStringLiteral("content"), Qt::CaseInsensitive))
        UL_FUZZ_CHECK(ULHTMLBlocks::normalizedStyleSheet(text) == text);
    else
        (void)ULHTMLBlocks::normalizedStyleSheet(text);

    // The converter's fragment, and the whole page around it: the content element holds it all.
    const QString html = ULMarkdown::HTMLFromMarkdown(text);
    checkBlocks(html);
    const ULHTMLBlocks::Document page =
        ULHTMLBlocks::parseDocument(ULMarkdown::pageWithBodyHTML(html), QStringLiteral("contenu"));
    UL_FUZZ_CHECK(page.hasContentElement);
    UL_FUZZ_CHECK(page.content == html);
    return 0;
}
