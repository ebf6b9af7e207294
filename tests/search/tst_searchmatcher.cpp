#include "ULSearchMatcher.h"

#include <QTest>

#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(ULSearchOptions)

// Options written as letters: c match case, a match accents, w whole words, r regular expression.
static ULSearchOptions optionsFrom(const QString &letters)
{
    ULSearchOptions options;
    options.matchCase = letters.contains(u'c');
    options.matchAccents = letters.contains(u'a');
    options.wholeWords = letters.contains(u'w');
    options.regularExpression = letters.contains(u'r');
    return options;
}

// What matched, as the texts found, so that a failure shows words rather than positions.
static QStringList found(const QString &text, const QList<ULTextSpan> &spans)
{
    QStringList words;
    for (const ULTextSpan &span : spans)
        words.append(text.mid(span.start, span.length));
    return words;
}

class tst_SearchMatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
    void positionsAreTheTextsOwn();
    void invalidQueries_data();
    void invalidQueries();
    void regexReplacementGroups();
    void ignoredCharactersNeverMatch_data();
    void ignoredCharactersNeverMatch();
    void runawayExpressionGivesUp();
    void cancelStopsInsideAMatch();
    void prefilterKeepsEveryMatch_data();
    void prefilterKeepsEveryMatch();
};

void tst_SearchMatcher::matches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("expected");

    const QString eleves = u"L’élève, l’Élève et l’élevé ; ELEVE."_qs;
    QTest::newRow("accents and case ignored")
        << u"eleve"_qs << eleves << QString()
        << QStringList{u"élève"_qs, u"Élève"_qs, u"élevé"_qs, u"ELEVE"_qs};
    QTest::newRow("accented query finds the plain word")
        << u"élève"_qs << u"un eleve"_qs << QString() << QStringList{u"eleve"_qs};
    QTest::newRow("match accents")
        << u"élève"_qs << eleves << u"a"_qs << QStringList{u"élève"_qs, u"Élève"_qs};
    QTest::newRow("match case") << u"élève"_qs << eleves << u"c"_qs
                                << QStringList{u"élève"_qs, u"élevé"_qs};
    QTest::newRow("match case and accents")
        << u"Élève"_qs << eleves << u"ca"_qs << QStringList{u"Élève"_qs};
    QTest::newRow("oe finds the ligature")
        << u"coeur"_qs << u"Un cœur, un CŒUR, un coeur."_qs << QString()
        << QStringList{u"cœur"_qs, u"CŒUR"_qs, u"coeur"_qs};
    QTest::newRow("the ligature finds oe")
        << u"sœur"_qs << u"ma soeur"_qs << QString() << QStringList{u"soeur"_qs};
    QTest::newRow("ae finds æ") << u"ex aequo"_qs << u"ex æquo"_qs << QString()
                                << QStringList{u"ex æquo"_qs};
    QTest::newRow("typographic ligature fi")
        << u"fin"_qs << u"la \uFB01n"_qs << QString() << QStringList{u"\uFB01n"_qs};
    QTest::newRow("decomposed accents")
        << u"ete"_qs << u"l’e\u0301te\u0301"_qs << QString() << QStringList{u"e\u0301te\u0301"_qs};
    QTest::newRow("straight apostrophe finds the curly one")
        << u"l'île"_qs << u"Sur l’île, l'île."_qs << QString()
        << QStringList{u"l’île"_qs, u"l'île"_qs};
    QTest::newRow("curly apostrophe finds the straight one, matching case")
        << u"aujourd’hui"_qs << u"aujourd'hui Aujourd'hui"_qs << u"c"_qs
        << QStringList{u"aujourd'hui"_qs};
    QTest::newRow("within words by default")
        << u"Yann"_qs << u"Yann, Yannick, yann."_qs << QString()
        << QStringList{u"Yann"_qs, u"Yann"_qs, u"yann"_qs};
    QTest::newRow("whole words") << u"Yann"_qs << u"Yann, Yannick, yann, LeYann."_qs << u"w"_qs
                                 << QStringList{u"Yann"_qs, u"yann"_qs};
    QTest::newRow("whole word after an elided article")
        << u"élève"_qs << u"l’élève, d'élève, élèves"_qs << u"w"_qs
        << QStringList{u"élève"_qs, u"élève"_qs};
    QTest::newRow("whole words beside digits")
        << u"an"_qs << u"an 2an an2 _an an"_qs << u"w"_qs << QStringList{u"an"_qs, u"an"_qs};
    QTest::newRow("no match") << u"Erwan"_qs << eleves << QString() << QStringList();
    QTest::newRow("regex ignoring case") << u"y[a-z]+n\\b"_qs << u"Yann et yvon, Yannick"_qs
                                         << u"r"_qs << QStringList{u"Yann"_qs, u"yvon"_qs};
    QTest::newRow("regex matching case")
        << u"Y\\w+"_qs << u"Yann et yvon"_qs << u"rc"_qs << QStringList{u"Yann"_qs};
    QTest::newRow("regex anchors each line")
        << u"^chapitre"_qs << u"Chapitre un\nle chapitre\nchapitre deux"_qs << u"r"_qs
        << QStringList{u"Chapitre"_qs, u"chapitre"_qs};
    QTest::newRow("regex whole words")
        << u"an+"_qs << u"an ann anne"_qs << u"rw"_qs << QStringList{u"an"_qs, u"ann"_qs};
    QTest::newRow("regex empty matches are skipped")
        << u"x*"_qs << u"abxxc"_qs << u"r"_qs << QStringList{u"xx"_qs};
    QTest::newRow("regex with a straight apostrophe")
        << u"l'\\w+"_qs << u"l’homme"_qs << u"r"_qs << QStringList{u"l’homme"_qs};
    QTest::newRow("characters outside the basic plane")
        << u"lune"_qs << u"\U0001F319 lune \U0001F319 Lune"_qs << QString()
        << QStringList{u"lune"_qs, u"Lune"_qs};
}

void tst_SearchMatcher::matches()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(QString, options);
    QFETCH(QStringList, expected);

    ULSearchMatcher matcher(query, optionsFrom(options), u"fr"_qs);
    QVERIFY2(matcher.isValid(), qPrintable(matcher.errorString()));
    QCOMPARE(found(text, matcher.matches(text)), expected);
    // A second text through the same matcher, then the first again: nothing is left over.
    matcher.matches(u"autre chose"_qs);
    QCOMPARE(found(text, matcher.matches(text)), expected);
}

void tst_SearchMatcher::positionsAreTheTextsOwn()
{
    // Before the match: a character outside the basic plane (two code units), a decomposed
    // accent and a curly apostrophe, each of which a folded copy of the text would shift.
    const QString text = u"\U0001F30A e\u0301t\u0301 l’Élève"_qs;
    ULSearchMatcher matcher(u"eleve"_qs, {}, u"fr"_qs);
    const QList<ULTextSpan> spans = matcher.matches(text);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.first().start, text.indexOf(u"Élève"));
    QCOMPARE(spans.first().length, 5);
}

void tst_SearchMatcher::invalidQueries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("hasMessage");

    QTest::newRow("empty") << QString() << QString() << false;
    QTest::newRow("empty regex") << QString() << u"r"_qs << false;
    QTest::newRow("unbalanced parenthesis") << u"(Yann"_qs << u"r"_qs << true;
    QTest::newRow("bad repetition") << u"*Yann"_qs << u"r"_qs << true;
}

void tst_SearchMatcher::invalidQueries()
{
    QFETCH(QString, query);
    QFETCH(QString, options);
    QFETCH(bool, hasMessage);

    ULSearchMatcher matcher(query, optionsFrom(options));
    QVERIFY(!matcher.isValid());
    QCOMPARE(!matcher.errorString().isEmpty(), hasMessage);
    QVERIFY(matcher.matches(u"Yann (Yann"_qs).isEmpty());
}

void tst_SearchMatcher::regexReplacementGroups()
{
    const QString text = u"Yann Le Bihan, Anne Le Gall"_qs;
    ULSearchMatcher matcher(u"(\\w+) Le (\\w+)"_qs, optionsFrom(u"r"_qs));
    const QList<ULTextSpan> spans = matcher.matches(text);
    QCOMPARE(spans.size(), 2);
    QCOMPARE(matcher.expandedReplacement(text, spans.at(0), u"$2 ($1) \\$"_qs),
             u"Bihan (Yann) $"_qs);
    QCOMPARE(matcher.expandedReplacement(text, spans.at(1), u"$2"_qs), u"Gall"_qs);
}

void tst_SearchMatcher::ignoredCharactersNeverMatch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("options");

    QTest::newRow("soft hyphen") << u"\u00AD"_qs << QString();
    QTest::newRow("zero width space") << u"\u200B"_qs << QString();
    QTest::newRow("control character") << u"\u0001"_qs << QString();
    QTest::newRow("several of them") << u"\u00AD\u200B\u0007"_qs << QString();
    QTest::newRow("lone accent, accents ignored") << u"\u0301"_qs << QString();
    QTest::newRow("lone accent, whole words") << u"\u0301"_qs << u"w"_qs;
    QTest::newRow("regex matching only empty") << u"x*"_qs << u"r"_qs;
    QTest::newRow("regex of a lookahead") << u"(?=a)"_qs << u"r"_qs;
}

// A span of length 0 is no match: it would be found between every two characters, and a
// replace would write there.
void tst_SearchMatcher::ignoredCharactersNeverMatch()
{
    QFETCH(QString, query);
    QFETCH(QString, options);
    ULSearchMatcher matcher(query, optionsFrom(options), u"fr"_qs);
    const QString text = u"Le phare\u00AD de Kéré\u0301a, \u200Baaa.\n"_qs.repeated(30);
    QVERIFY(matcher.matches(text).isEmpty());
    QVERIFY(!matcher.containsMatch(text));
}

// (a+)+$ tries every way of cutting the a's before failing at the b: 2^40 of them.
void tst_SearchMatcher::runawayExpressionGivesUp()
{
    ULSearchMatcher matcher(u"(a+)+$"_qs, optionsFrom(u"r"_qs));
    QVERIFY(matcher.isValid());
    matcher.setTimeLimit(50);
    const QString text = QString(40, u'a') + u'b';
    QCOMPARE(matcher.forEachMatch(text, [](const ULTextSpan &) { return true; }),
             ULSearchMatcher::Stop::TooComplex);
    QCOMPARE(matcher.lastStop(), ULSearchMatcher::Stop::TooComplex);
    // What matched before the expression gave up is kept, and the matcher works on.
    const QString before = u"aaa\n"_qs + text;
    QCOMPARE(found(before, matcher.matches(before)), QStringList{u"aaa"_qs});
    QCOMPARE(matcher.lastStop(), ULSearchMatcher::Stop::TooComplex);
    QCOMPARE(found(u"aa\n"_qs, matcher.matches(u"aa\n"_qs)), QStringList{u"aa"_qs});
    QCOMPARE(matcher.lastStop(), ULSearchMatcher::Stop::None);
}

// With no time limit at all, the cancel check alone stops a match that would never end.
void tst_SearchMatcher::cancelStopsInsideAMatch()
{
    ULSearchMatcher matcher(u"(a+)+$"_qs, optionsFrom(u"r"_qs));
    matcher.setTimeLimit(0);
    std::atomic<bool> cancelled{false};
    matcher.setCancelCheck([&cancelled] { return cancelled.load(); });
    std::thread canceller([&cancelled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        cancelled = true;
    });
    const ULSearchMatcher::Stop stop =
        matcher.forEachMatch(QString(60, u'a') + u'b', [](const ULTextSpan &) { return true; });
    canceller.join();
    QCOMPARE(stop, ULSearchMatcher::Stop::Cancelled);

    // A plain search asks too, between matches.
    ULSearchMatcher plain(u"a"_qs, {}, u"fr"_qs);
    plain.setCancelCheck([] { return true; });
    QCOMPARE(plain.forEachMatch(QString(1000, u'a'), [](const ULTextSpan &) { return true; }),
             ULSearchMatcher::Stop::Cancelled);
}

void tst_SearchMatcher::prefilterKeepsEveryMatch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("accents and case")
        << u"eleve"_qs << u"L’Élève, l’élevé ; ELEVE"_qs << QString() << u"fr"_qs
        << QStringList{u"Élève"_qs, u"élevé"_qs, u"ELEVE"_qs};
    QTest::newRow("decomposed accents")
        << u"été"_qs << u"l’e\u0301te\u0301 et l'ÉTÉ"_qs << QString() << u"fr"_qs
        << QStringList{u"e\u0301te\u0301"_qs, u"ÉTÉ"_qs};
    QTest::newRow("combining marks stacked on a letter")
        << u"phare"_qs << u"pha\u0323\u0301re ph\u0308are"_qs << QString() << u"fr"_qs
        << QStringList{u"pha\u0323\u0301re"_qs, u"ph\u0308are"_qs};
    QTest::newRow("oe and the ligature both ways")
        << u"cœur"_qs << u"coeur, CŒUR, cœur"_qs << QString() << u"fr"_qs
        << QStringList{u"coeur"_qs, u"CŒUR"_qs, u"cœur"_qs};
    QTest::newRow("fi ligature") << u"fin"_qs << u"la \uFB01n, la FIN"_qs << QString() << u"fr"_qs
                                 << QStringList{u"\uFB01n"_qs, u"FIN"_qs};
    QTest::newRow("sharp s and ss") << u"strasse"_qs << u"Straße, STRASSE"_qs << QString()
                                    << u"de"_qs << QStringList{u"Straße"_qs, u"STRASSE"_qs};
    QTest::newRow("ss finds sharp s") << u"straße"_qs << u"die strasse"_qs << QString() << u"de"_qs
                                      << QStringList{u"strasse"_qs};
    QTest::newRow("ignored characters inside the word")
        << u"tempête"_qs << u"tem\u00ADpête, tem\u200Bpete"_qs << QString() << u"fr"_qs
        << QStringList{u"tem\u00ADpête"_qs, u"tem\u200Bpete"_qs};
    QTest::newRow("across a line break collation ignores")
        << u"mer"_qs << u"la m\u0001er"_qs << QString() << u"fr"_qs
        << QStringList{u"m\u0001er"_qs};
    QTest::newRow("apostrophes of every kind")
        << u"l'ile"_qs << u"l’île, l'Île, l\u02BCile"_qs << QString() << u"fr"_qs
        << QStringList{u"l’île"_qs, u"l'Île"_qs, u"l\u02BCile"_qs};
    QTest::newRow("beside characters outside the basic plane")
        << u"lune"_qs << u"\U0001F319lune\U0001F319 LUNE"_qs << QString() << u"fr"_qs
        << QStringList{u"lune"_qs, u"LUNE"_qs};
    QTest::newRow("a contraction of the language") << u"å"_qs << u"Aarhus og Århus"_qs << QString()
                                                   << u"da"_qs << QStringList{u"Aa"_qs, u"Å"_qs};
    QTest::newRow("a mark after the match")
        << u"ete"_qs << u"ete\u0301 l’ete\u0327, ete"_qs << QString() << u"fr"_qs
        << QStringList{u"ete\u0301"_qs, u"ete\u0327"_qs, u"ete"_qs};
    QTest::newRow("an ignored character beside the match")
        << u"phare"_qs << u"x\u00ADphare\u200B, \u0001phare"_qs << QString() << u"fr"_qs
        << QStringList{u"phare"_qs, u"phare"_qs};
    QTest::newRow("a ligature against two letters")
        << u"œu"_qs << u"coeur, cœur"_qs << QString() << u"fr"_qs
        << QStringList{u"oeu"_qs, u"œu"_qs};
    QTest::newRow("letters glued to the match, whole words")
        << u"mer"_qs << u"amer, mer, mers, MER"_qs << u"w"_qs << u"fr"_qs
        << QStringList{u"mer"_qs, u"MER"_qs};
    QTest::newRow("case kept, curly apostrophe")
        << u"L'Île"_qs << u"l’île L’Île L'ÎLE"_qs << u"c"_qs << u"fr"_qs
        << QStringList{u"L’Île"_qs};
    QTest::newRow("a contraction in the query") << u"aa"_qs << u"Århus og Aarhus"_qs << QString()
                                                << u"da"_qs << QStringList{u"Å"_qs, u"Aa"_qs};
    QTest::newRow("a rare letter first")
        << u"kerhervé"_qs << u"Anne Kerherve, KERHERVÉ"_qs << QString() << u"fr"_qs
        << QStringList{u"Kerherve"_qs, u"KERHERVÉ"_qs};
    QTest::newRow("Catalan middle dot")
        << u"col·legi"_qs << u"el col·legi, COL·LEGI"_qs << QString() << u"ca"_qs
        << QStringList{u"col·legi"_qs, u"COL·LEGI"_qs};
    QTest::newRow("a no-break space is a space")
        << u"a bientot"_qs << u"à\u00A0bientôt !"_qs << QString() << u"fr"_qs
        << QStringList{u"à\u00A0bientôt"_qs};
    QTest::newRow("match case") << u"Yann"_qs << u"yann YANN Yann"_qs << u"c"_qs << u"fr"_qs
                                << QStringList{u"Yann"_qs};
    QTest::newRow("match accents") << u"élève"_qs << u"eleve élevé élève"_qs << u"a"_qs << u"fr"_qs
                                   << QStringList{u"élève"_qs};
    QTest::newRow("whole words") << u"an"_qs << u"an, ans, l’an"_qs << u"w"_qs << u"fr"_qs
                                 << QStringList{u"an"_qs, u"an"_qs};
    QTest::newRow("overlapping candidates") << u"aa"_qs << u"aaa aaaa"_qs << QString() << u"fr"_qs
                                            << QStringList{u"aa"_qs, u"aa"_qs, u"aa"_qs};
    QTest::newRow("Hangul syllables and jamo")
        << u"\uD55C"_qs << u"\uD55C \u1112\u1161\u11AB"_qs << QString() << u"ko"_qs
        << QStringList{u"\uD55C"_qs, u"\u1112\u1161\u11AB"_qs};
}

// The prefilter reads a folded copy of a long text and lets the collation search read only
// around what it found there: whatever the text holds, the matches are those of the collation
// search over the whole text.
void tst_SearchMatcher::prefilterKeepsEveryMatch()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(QString, options);
    QFETCH(QString, language);
    QFETCH(QStringList, expected);

    // Long enough for the prefilter, with the text at the start, in the middle and at the end.
    const QString filler = QString(u"Le vent tournait sur la lande. "_qs).repeated(12);
    const QString whole = text + u'\n' + filler + text + u' ' + filler + u'\n' + text;
    QStringList thrice = expected + expected + expected;

    ULSearchMatcher filtered(query, optionsFrom(options), language);
    ULSearchMatcher unfiltered(query, optionsFrom(options), language);
    unfiltered.setPrefilterEnabled(false);
    QVERIFY(filtered.isValid());
    const QList<ULTextSpan> without = unfiltered.matches(whole);
    QCOMPARE(found(whole, without), thrice);
    QCOMPARE(filtered.matches(whole), without);
}

QTEST_GUILESS_MAIN(tst_SearchMatcher)
#include "tst_searchmatcher.moc"
