/*
 * Checks the HTML document that ULMarkdown builds around a rendered fragment, its day and night
 * style sheets, and the word count, mostly against complete expected strings and numbers. Most
 * tests are table-driven: a slot ending in _data fills rows, and Qt Test runs the slot of the same
 * name once for each row, which fetches its columns by name. The interface language is state
 * shared by the whole program, so it is set back to French after every row. The last test leaves
 * the tables and counts words on several threads at once.
 */
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

// The preview document around the fragment, its style sheet, and the word count of a page.
class tst_MarkdownPage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void document_data();
    void document();
    void textLanguage_data();
    void textLanguage();
    void styleSheet_data();
    void styleSheet();
    void styleSheetLength();
    void darkPaper();
    void wordCount_data();
    void wordCount();
    void wordCountOnManyThreadsAtOnce();
};

// Qt Test calls this after each test function and each data row, even when a comparison failed and
// returned early, so a row that switches to English cannot change the next one.
void tst_MarkdownPage::cleanup()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
}

void tst_MarkdownPage::document_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("content");

    QTest::newRow("document: English") << u"en"_qs << u"<p>x</p>\n"_qs << u"<p>x</p>\n"_qs;
    QTest::newRow("document: French") << u"fr"_qs << u"<h1>T</h1>\n"_qs << u"<h1>T</h1>\n"_qs;
    QTest::newRow("document: null body keeps an empty content element")
        << u"fr"_qs << QString() << u""_qs;
    // These are format sequences: a page put together with arg() or a printf-like format would
    // replace or swallow them, and the exact comparison would show it.
    QTest::newRow("document: the body goes in unchanged, placeholders included")
        << u"en"_qs << u"%@ %1 %ld <b>&amp;"_qs << u"%@ %1 %ld <b>&amp;"_qs;
}

void tst_MarkdownPage::document()
{
    QFETCH(QString, language);
    QFETCH(QString, body);
    QFETCH(QString, content);
    ULLocalization::setCurrentLanguage(language);
    // The sheet is taken from ULMarkdown itself, so this test holds only the frame around it;
    // styleSheet() checks the rules one by one.
    const QString expected =
        u"<!DOCTYPE html>\n<html lang=\""_qs + language +
        u"\"><head><meta charset=\"utf-8\"><style>"_qs + ULMarkdown::styleSheet() +
        u"</style></head><body><div id=\"contenu\">"_qs + content + u"</div></body></html>"_qs;
    QCOMPARE(ULMarkdown::pageWithBodyHTML(body), expected);
}

// On dark paper the night's colours follow the day's sheet, which they override; the rest of
// the document, body included, is the same.
void tst_MarkdownPage::darkPaper()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    const QString body = u"<p>%@ nuit</p>"_qs;
    const QString light = ULMarkdown::pageWithBodyHTML(body, u"fr"_qs);
    const QString dark = ULMarkdown::pageWithBodyHTML(body, u"fr"_qs, ULMarkdown::Paper::Dark);
    QCOMPARE(ULMarkdown::pageWithBodyHTML(body, u"fr"_qs, ULMarkdown::Paper::Light), light);
    QString expected = light;
    // The body holds no closing style tag, so the first match is the one in the head, and the
    // night's rules land right after the last rule of the day.
    expected.insert(light.indexOf(u"</style>"_qs), ULMarkdown::darkStyleSheet());
    QCOMPARE(dark, expected);
    const QString css = ULMarkdown::darkStyleSheet();
    QVERIFY(!css.contains(u'\n'));
    // Colours only: the night's page is laid out exactly as the day's.
    for (const QString &property : {u"margin"_qs, u"padding"_qs, u"font"_qs, u"width"_qs})
        QVERIFY2(!css.contains(property + u':'), qPrintable(property));
}

void tst_MarkdownPage::textLanguage_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lang");

    QTest::newRow("french novel, english interface") << u"en"_qs << u"fr"_qs << u"fr"_qs;
    // Dictionaries are named with an underscore, while the HTML lang attribute wants a hyphen, so
    // en_GB must come out as en-GB.
    QTest::newRow("dictionary tag as a language tag") << u"fr"_qs << u"en_GB"_qs << u"en-GB"_qs;
    QTest::newRow("none given: the interface's") << u"en"_qs << QString() << u"en"_qs;
}

// The page's language, which the preview's hyphenation follows, is the text's.
void tst_MarkdownPage::textLanguage()
{
    QFETCH(QString, interface);
    QFETCH(QString, text);
    QFETCH(QString, lang);
    ULLocalization::setCurrentLanguage(interface);
    QVERIFY(ULMarkdown::pageWithBodyHTML(u"<p>x</p>"_qs, text)
                .startsWith(u"<!DOCTYPE html>\n<html lang=\""_qs + lang + u"\">"_qs));
}

void tst_MarkdownPage::styleSheet_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("rule");

    // Rules 7 and 8 (from 1) carry one leading space; the others follow with nothing between.
    const QStringList rules = {
        u"html { background: #faf6ea; }"_qs,
        u"body { margin: 0; padding: 36px 44px 80px; font: 17px/1.6 Georgia, serif; "
        u"color: #2b2621; }"_qs,
        u"#contenu { max-width: 640px; margin: 0 auto; }"_qs,
        u"h1, h2, h3, h4, h5, h6 { line-height: 1.25; margin: 1.4em 0 .6em; }"_qs,
        u"h1 { font-size: 1.8em; text-align: center; margin-top: .3em; }"_qs,
        u"h2 { font-size: 1.4em; }"_qs,
        u" h3 { font-size: 1.2em; }"_qs,
        u" h4, h5, h6 { font-size: 1em; }"_qs,
        u"p { margin: 0 0 .9em; text-align: justify; -webkit-hyphens: auto; }"_qs,
        u"blockquote { margin: 1em 0; padding: .1em 0 .1em 1.2em; border-left: 3px solid "
        u"#c9b994; color: #5a5046; font-style: italic; }"_qs,
        u"hr { border: 0; height: 1.4em; margin: 1.4em 0; text-align: center; }"_qs,
        u"hr:after { content: '\\2766'; color: #9e3434; font-size: 1.2em; }"_qs,
        u"ul, ol { margin: 0 0 .9em; padding-left: 1.6em; }"_qs,
        u"code { font: 14px Menlo, Monaco, monospace; background: #efe8d6; padding: 1px 4px; "
        u"border-radius: 3px; }"_qs,
        u"pre { background: #efe8d6; padding: 10px 14px; border-radius: 4px; "
        u"overflow: auto; }"_qs,
        u"pre code { background: none; padding: 0; }"_qs,
        u"a { color: #385f99; }"_qs,
        u".lien { color: #7a5794; border-bottom: 1px dotted #7a5794; }"_qs,
        u".tags { margin: 0 0 1.2em; text-align: left; }"_qs,
        u".tag { display: inline-block; font: 12px 'Lucida Grande', sans-serif; "
        u"background: #e8dec7; color: #5a5046; padding: 2px 9px; border-radius: 10px; "
        u"margin-right: 5px; }"_qs,
        u"img { max-width: 100%; }"_qs,
        u"del { color: #8c8070; }"_qs,
        u".vide { color: #b0a48f; font-style: italic; text-align: center; "
        u"margin-top: 4em; }"_qs,
    };
    // Names count from 1 and the index column from 0: the row "rule 7" carries index 6.
    for (int i = 0; i < rules.size(); ++i)
        QTest::addRow("rule %d", i + 1) << i << rules.at(i);
}

void tst_MarkdownPage::styleSheet()
{
    QFETCH(int, index);
    QFETCH(QString, rule);
    // Each rule ends at its only closing brace.
    QStringList rules = ULMarkdown::styleSheet().split(u'}');
    // The sheet has 23 rules, and splitting after the last brace leaves one more, empty piece,
    // which makes 24.
    QCOMPARE(rules.size(), 24);
    // Taking the last piece off also proves that nothing follows the final brace, and leaves
    // indexes 0 to 22 for the rows.
    QCOMPARE(rules.takeLast(), QString());
    QCOMPARE(rules.at(index) + u'}', rule);
}

void tst_MarkdownPage::styleSheetLength()
{
    const QString css = ULMarkdown::styleSheet();
    // Any edit that changes the sheet's length has to change this number along with the rule
    // table.
    QCOMPARE(css.size(), 1401);
    QVERIFY(!css.contains(u'\n'));
    QVERIFY(!css.contains(u'\r'));
    // A style-sheet escape, so the ornament is drawn by the font and not stored as a character.
    QVERIFY(css.contains(u"content: '\\2766';"_qs));
}

void tst_MarkdownPage::wordCount_data()
{
    QTest::addColumn<QString>("markdown");
    // A row's value must have exactly the column's type, hence the quint64() around every count
    // below.
    QTest::addColumn<quint64>("words");

    QTest::newRow("words: null") << QString() << quint64(0);
    QTest::newRow("words: empty") << u""_qs << quint64(0);
    QTest::newRow("words: only front matter")
        << u"---\ntype: Personnage\ntags: a, b, c\n---\n"_qs << quint64(0);
    QTest::newRow("words: front matter adds nothing")
        << u"---\ntags: un, deux, trois, quatre\n---\n\nLe corps.\n"_qs << quint64(2);
    QTest::newRow("words: a heading") << u"# Titre"_qs << quint64(1);
    QTest::newRow("words: emphasis markers") << u"Texte *italique* et **gras**."_qs << quint64(4);
    QTest::newRow("words: numbers") << u"Chapitre 12"_qs << quint64(2);
    // The words are "3,14", "et" and "1.5": a comma or a point between digits does not split a
    // number.
    QTest::newRow("words: decimal number is one") << u"3,14 et 1.5"_qs << quint64(3);
    QTest::newRow("words: punctuation, symbols and markup only")
        << u"# * > - ~~ `` [] () — … !? 🙂 *** ---\n\n"_qs << quint64(0);
    // Both the straight and the curly apostrophe join their two halves, so "l'été" and
    // "aujourd’hui" give two words.
    QTest::newRow("words: an elided article is one word with its noun")
        << u"l'été, aujourd’hui"_qs << quint64(2);
    // Counted are "le", "site", "https", "exemple.fr" and "page": the colon and the slashes
    // separate, the point between letters does not.
    QTest::newRow("words: a link target counts")
        << u"[le site](https://exemple.fr/page)"_qs << quint64(5);
    QTest::newRow("words: underscores join") << u"snake_case et _x_"_qs << quint64(3);
    QTest::newRow("words: ideographs") << u"山 川。"_qs << quint64(2);
    QTest::newRow("words: kana") << u"カタカナ"_qs << quint64(1);
    QTest::newRow("words: CR LF line ends") << u"un\r\ndeux\r\n\r\ntrois"_qs << quint64(3);
    // Without a closing line the block is ordinary text, so "tags", "a" and "texte" all count.
    QTest::newRow("words: an unclosed block is counted")
        << u"---\ntags: a\ntexte"_qs << quint64(3);
}

void tst_MarkdownPage::wordCount()
{
    QFETCH(QString, markdown);
    QFETCH(quint64, words);
    QCOMPARE(ULMarkdown::wordCountOfMarkdown(markdown), words);

    // The editor counts its page line by line: the body's lines add up to the same.
    QString body;
    // Only the body is wanted here, the text left after the front matter; the fields returned are
    // ignored. The views in the loop below point into it, so it must stay unchanged until the loop
    // ends.
    ULFrontMatter::fieldsFromString(markdown, &body);
    quint64 byLine = 0;
    for (QStringView line : QStringView(body).split(u'\n'))
        byLine += ULMarkdown::wordCountOfText(line);
    QCOMPARE(byLine, words);
}

// The history counts its versions on threads of its own while the window counts the page: each
// count is the same as on one thread.
void tst_MarkdownPage::wordCountOnManyThreadsAtOnce()
{
    QStringList texts;
    // The four lengths differ, so a count mixed up between two threads would give a wrong number.
    // They must stay in step with the formula inside the thread.
    for (int n : {3000, 5000, 7000, 9000}) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("mot%1, ").arg(i);
        texts.append(text);
    }
    // A QCOMPARE inside a thread would return from the lambda alone, so mismatches are added up
    // here and compared once on the main thread.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (qsizetype t = 0; t < texts.size(); ++t) {
        // The index is captured by value because the loop goes on changing it; the texts and the
        // counter are shared by reference and so must outlive the threads. The texts are complete
        // by now and are only read.
        threads.emplace_back([&texts, &wrong, t] {
            // Thread 0 expects 3000 words and thread 3 expects 3000 + 2000 * 3 = 9000, as in the
            // list above.
            const quint64 expected = quint64(3000 + 2000 * t);
            for (int i = 0; i < 30; ++i) {
                if (ULMarkdown::wordCountOfText(texts.at(t)) != expected)
                    ++wrong;
            }
        });
    }
    // Every thread is joined before the comparison, which may return early: destroying a
    // std::thread that is still joinable ends the program.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(tst_MarkdownPage)
#include "tst_markdownpage.moc"
