/*
 * Checks ULEscapeHTML, ULReplace, ULMatch and ULRegex against fixed tables of inputs and expected
 * results. A data slot fills a table, and the test of the same name fetches one row, calls the
 * helper and compares, nullness included where a string comes back. The compiled-pattern cache is
 * tested by pointer identity rather than by matching text. Its main-thread rule is tested in a
 * child process, because breaking the rule ends the process that does it.
 */
#include "ULMarkdownFunctions.h"

#include <QProcess>
#include <QTest>

// The helpers on their own: escaping, and the regular-expression functions with ICU's meaning of
// the pattern syntax and UTF-16 indices.
class tst_MarkdownFunctions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one named after it plus "_data": the data slot runs first,
    // then the test runs once per row. Renaming one without the other leaves QFETCH with no column
    // to read.
    void escapeHTML_data();
    void escapeHTML();
    void replace_data();
    void replace();
    void match_data();
    void match();
    void regexCache();
    void regexCacheIsTheMainThreads_data();
    void regexCacheIsTheMainThreads();
};

void tst_MarkdownFunctions::escapeHTML_data()
{
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("escape: null stays null") << QString() << QString();
    QTest::newRow("escape: empty") << u""_qs << u""_qs;
    QTest::newRow("escape: plain text unchanged") << u"Zoé à l'été"_qs << u"Zoé à l'été"_qs;
    QTest::newRow("escape: a tag with an attribute")
        << u"<a href=\"x\">'</a>"_qs << u"&lt;a href=&quot;x&quot;&gt;'&lt;/a&gt;"_qs;
    // Replacing "&" after "<" would turn a fresh "&lt;" into "&amp;lt;". Here the existing "&amp;"
    // gains one "amp;" and no more, so the pass does not read its own output again.
    QTest::newRow("escape: ampersands first, once")
        << u"&amp; &&"_qs << u"&amp;amp; &amp;&amp;"_qs;
    QTest::newRow("escape: at both ends") << u">x<"_qs << u"&gt;x&lt;"_qs;
}

void tst_MarkdownFunctions::escapeHTML()
{
    QFETCH(QString, string);
    QFETCH(QString, escaped);
    const QString result = ULEscapeHTML(string);
    QCOMPARE(result, escaped);
    // A null QString compares equal to an empty one, so the comparison above cannot tell the first
    // two rows apart; this one can.
    QCOMPARE(result.isNull(), escaped.isNull());
}

void tst_MarkdownFunctions::replace_data()
{
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");

    QTest::newRow("replace: every match, groups swapped")
        << u"a=1, b=2"_qs << uR"((\w)=(\d))"_qs << u"$2:$1"_qs << u"1:a, 2:b"_qs;
    QTest::newRow("replace: no match leaves the text")
        << u"abc"_qs << u"x"_qs << u"y"_qs << u"abc"_qs;
    // The pattern has one group, so "$9" names none; "$x" and the final "$" have no digit. All
    // three are copied as they stand.
    QTest::newRow("replace: dollar without a group is literal")
        << u"ab"_qs << u"(b)"_qs << u"$x $9 $"_qs << u"a$x $9 $"_qs;
    // ICU's own replacement syntax treats a backslash as an escape; ULReplace must give it back
    // unchanged.
    QTest::newRow("replace: backslash is literal")
        << u"ab"_qs << u"b"_qs << uR"(\1\n)"_qs << uR"(a\1\n)"_qs;
    QTest::newRow("replace: a group that took no part is empty")
        << u"ac"_qs << u"a(b)?c"_qs << u"[$1]"_qs << u"[]"_qs;
    // "x*" matches nothing at indices 0, 1, 2 and 3, hence four dashes around three letters. The
    // search has to step forward after an empty match or it would never end.
    QTest::newRow("replace: empty matches between characters")
        << u"abc"_qs << u"x*"_qs << u"-"_qs << u"-a-b-c-"_qs;
    QTest::newRow("replace: matches do not overlap")
        << u"aaaa"_qs << u"aa"_qs << u"b"_qs << u"bb"_qs;
    // The emoji takes two UTF-16 units, so the matches start at 2 and 5, not at 1 and 3. Counting
    // code points would cut a pair in half. "$0" stands for the whole match.
    QTest::newRow("replace: indices past a surrogate pair")
        << u"\U0001F600x\U0001F600x"_qs << u"x"_qs << u"<$0>"_qs
        << u"\U0001F600<x>\U0001F600<x>"_qs;
    QTest::newRow("replace: an invalid pattern leaves the text")
        << u"a(b"_qs << u"(b"_qs << u"x"_qs << u"a(b"_qs;
    QTest::newRow("replace: null stays null") << QString() << u"a"_qs << u"b"_qs << QString();
}

void tst_MarkdownFunctions::replace()
{
    QFETCH(QString, string);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    const QString replaced = ULReplace(string, pattern, replacement);
    QCOMPARE(replaced, result);
    QCOMPARE(replaced.isNull(), result.isNull());
}

void tst_MarkdownFunctions::match_data()
{
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QStringList>("groups");

    // The list holds the whole match first, then the groups in order; the second pair, "56-78", is
    // not reported.
    QTest::newRow("match: first match with its groups")
        << u"x 12-34 56-78"_qs << uR"((\d+)-(\d+))"_qs << true
        << QStringList{u"12-34"_qs, u"12"_qs, u"34"_qs};
    // The unused group keeps its place as an empty string, so "c" stays at index 2.
    QTest::newRow("match: a group that took no part is empty")
        << u"ac"_qs << u"a(b)?(c)"_qs << true << QStringList{u"ac"_qs, u""_qs, u"c"_qs};
    QTest::newRow("match: none") << u"abc"_qs << u"\\d"_qs << false << QStringList();
    QTest::newRow("match: invalid pattern") << u"abc"_qs << u"[a"_qs << false << QStringList();
    QTest::newRow("match: case-sensitive") << u"ABC"_qs << u"b"_qs << false << QStringList();
    QTest::newRow("match: dot stops at a line end")
        << u"ab\ncd"_qs << u"b.c"_qs << false << QStringList();
    QTest::newRow("match: dot stops at a line separator")
        << u"ab\u2028cd"_qs << u"b.c"_qs << false << QStringList();
    // "$" also matches just before a line end that closes the text, and that line end is not part
    // of the match. In the next row more text follows the line end, so "$" fails there.
    QTest::newRow("match: dollar before a final line end")
        << u"ab\n"_qs << u"b$"_qs << true << QStringList{u"b"_qs};
    QTest::newRow("match: dollar is the end of the whole text")
        << u"ab\ncd"_qs << u"b$"_qs << false << QStringList();
    QTest::newRow("match: caret is the start of the whole text")
        << u"ab\ncd"_qs << u"^c"_qs << false << QStringList();
    QTest::newRow("match: \\s takes Unicode separators and CR")
        << u"a\u00a0\u2028\u3000\r\fb"_qs << uR"(a(\s+)b)"_qs << true
        << QStringList{u"a\u00a0\u2028\u3000\r\fb"_qs, u"\u00a0\u2028\u3000\r\f"_qs};
    // The hyphens at both ends bound the run. Inside it are a combining accent, a non-Latin digit
    // and a letter stored as a surrogate pair, none of which may split it.
    QTest::newRow("match: \\w takes letters, marks, digits and the underscore")
        << u"-e\u0301t\u00e9_\u0663\U0001D49C-"_qs << uR"(\w+)"_qs << true
        << QStringList{u"e\u0301t\u00e9_\u0663\U0001D49C"_qs};
    QTest::newRow("match: \\d takes every decimal digit")
        << u"x\u0663\uff11\U0001D7CF9"_qs << uR"(\d+)"_qs << true
        << QStringList{u"\u0663\uff11\U0001D7CF9"_qs};
    // The "--" fails the look-behind because "a" precedes it. "__" follows "b", and \1 requires
    // the second character to repeat the first, so the group holds a single "_".
    QTest::newRow("match: look-behind and back-reference")
        << u"a--b__c"_qs << uR"((?<=b)([-_])\1)"_qs << true << QStringList{u"__"_qs, u"_"_qs};
}

void tst_MarkdownFunctions::match()
{
    QFETCH(QString, string);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QFETCH(QStringList, groups);
    const std::optional<QStringList> result = ULMatch(string, pattern);
    QCOMPARE(result.has_value(), matches);
    // A failed QCOMPARE returns from the test, so here the result and the row agree on whether
    // there is a match. Without one there is no list to read.
    if (result)
        QCOMPARE(*result, groups);
}

void tst_MarkdownFunctions::regexCache()
{
    const QString pattern = u"a(b)c"_qs;
    const icu::RegexPattern *compiled = ULRegex(pattern);
    QVERIFY(compiled);
    // No flags means case counts and "^" and "$" refer to the whole text, as the match rows
    // expect.
    QCOMPARE(compiled->flags(), 0u);
    QVERIFY(compiled->pattern() == icu::UnicodeString(u"a(b)c"));
    // Compiled once: the same object comes back for an equal pattern text.
    QCOMPARE(ULRegex(QString(u"a(b)"_qs) + u"c"_qs), compiled);
    // The text above was joined from two parts in a buffer of its own, so the cache must compare
    // contents, not addresses. A pattern that differs by one letter gets another object.
    QVERIFY(ULRegex(u"a(b)d"_qs) != compiled);

    // ICU refuses a look-behind of unbounded length. Asking twice checks that a failed pattern
    // still gives null the second time.
    QVERIFY(!ULRegex(u"(?<=a+)b"_qs));
    QVERIFY(!ULRegex(u"(?<=a+)b"_qs));
    QVERIFY(!ULRegex(u"("_qs));
}

void tst_MarkdownFunctions::regexCacheIsTheMainThreads_data()
{
    QTest::addColumn<QString>("thread");
    QTest::addColumn<bool>("stops");
    QTest::newRow("main thread") << u"main"_qs << false;
    QTest::newRow("worker") << u"worker"_qs << true;
}

// The cache and its matchers take no lock: a conversion off the main thread is stopped where
// the checks are on (debug builds, tests), before it can corrupt a matcher that the preview
// uses at the same moment.
void tst_MarkdownFunctions::regexCacheIsTheMainThreads()
{
    QFETCH(QString, thread);
    QFETCH(bool, stops);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set in the child's environment only; this process keeps its own.
    environment.insert(u"UL_CHECK_THREADS"_qs, u"1"_qs);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(UL_MARKDOWN_ON_THREAD), {thread});
    // False when the child could not start or is still running after 30 seconds.
    QVERIFY(process.waitForFinished(30000));
    if (stops) {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        // A crash alone proves little, since any fault would give the same exit status; the
        // message ties it to the thread check.
        QVERIFY2(process.readAllStandardError().contains("off the main thread"),
                 "stopped for another reason");
    } else {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(),
                 QByteArray("<p><em>un</em> <strong>deux</strong></p>\n"));
    }
}

// No window system is needed. The include after it brings in the meta-object code, which has to be
// compiled here because the class is declared in this source file.
QTEST_GUILESS_MAIN(tst_MarkdownFunctions)
#include "tst_markdownfunctions.moc"
