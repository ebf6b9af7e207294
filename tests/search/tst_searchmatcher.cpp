#include "ULSearchMatcher.h"

#include <QTest>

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

QTEST_GUILESS_MAIN(tst_SearchMatcher)
#include "tst_searchmatcher.moc"
