/*
 * Checks how ULWordDiff turns two texts into segments that are kept, removed or added. The
 * segments are written as one marked string, so a row of data shows the whole outcome, and kept
 * text is expected in its new form where old and new differ only in how they are written, as with
 * a decomposed accent or a moved line break. Other tests join the segments back into texts, look
 * at the tokens, and cancel a long comparison from another thread.
 */
#include "ULWordDiff.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using ULWordDiff::Kind;

// The segments written as a proofreader would: [-removed-] and {+added+}.
static QString marked(const QList<ULWordDiff::Segment> &segments)
{
    QString out;
    for (const ULWordDiff::Segment &segment : segments) {
        switch (segment.kind) {
        case Kind::Same:
            out += segment.text;
            break;
        case Kind::Removed:
            out += QStringLiteral("[-") + segment.text + QStringLiteral("-]");
            break;
        case Kind::Added:
            out += QStringLiteral("{+") + segment.text + QStringLiteral("+}");
            break;
        }
    }
    return out;
}

class tst_WordDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compare_data();
    void compare();
    void segmentsRebuildBothTexts_data();
    void segmentsRebuildBothTexts();
    void tokens_data();
    void tokens();
    void cancelledComparisonGivesUp();
    void lineBreaksOfTheNotebook_data();
    void lineBreaksOfTheNotebook();
};

void tst_WordDiff::compare_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expected");
    // Both counts are of words: punctuation, blanks and line breaks inside a changed piece add
    // nothing to them.
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("removed");

    QTest::newRow("identical") << "La mer monte."
                               << "La mer monte."
                               << "La mer monte." << 0 << 0;
    QTest::newRow("a word changed") << "Le vent souffle fort sur le phare."
                                    << "Le vent hurle fort sur le phare."
                                    << "Le vent [-souffle-]{+hurle+} fort sur le phare." << 1 << 1;
    // The blank between the two changed words is in both texts, yet it is taken into the change:
    // the pair shows as one removal and one addition of two words each.
    QTest::newRow("two neighbour words") << "Anne ouvre la porte."
                                         << "Anne pousse une porte."
                                         << "Anne [-ouvre la-]{+pousse une+} porte." << 2 << 2;
    // A move is not recognised as such. Both orders are shown in full, four words gone and four
    // come, and the final full stop is all that is kept.
    QTest::newRow("a sentence moved")
        << "Il pleut. Anne attend."
        << "Anne attend. Il pleut."
        << "[-Il pleut. Anne attend-]{+Anne attend. Il pleut+}." << 4 << 4;
    QTest::newRow("accents") << "Une tempete."
                             << "Une tempête."
                             << "Une [-tempete-]{+tempête+}." << 1 << 1;
    // The accents differ only in their Unicode form, so nothing is marked, and the kept text is
    // spelled as in the new version.
    QTest::newRow("an accent typed decomposed is the same letter")
        << QStringLiteral("L'été.") << QStringLiteral("L'e\u0301te\u0301.")
        << QStringLiteral("L'e\u0301te\u0301.") << 0 << 0;
    QTest::newRow("punctuation") << "Oui dit-il"
                                 << "Oui, dit-il !"
                                 << "Oui{+,+} dit-il{+ !+}" << 0 << 0;
    // The blank gives way to a paragraph break. Both are marked although no word changed, so the
    // counts stay at 0.
    QTest::newRow("a paragraph split")
        << "La nuit tomba. Le phare s'alluma."
        << "La nuit tomba.\n\nLe phare s'alluma."
        << "La nuit tomba.[- -]{+\n\n+}Le phare s'alluma." << 0 << 0;
    // "fort" goes in before the full stop, together with its blank. With "Elle" for "Anne" that
    // makes two words added and one removed.
    QTest::newRow("words appended to a paragraph stay in it")
        << "Il pleut.\n\nAnne attend."
        << "Il pleut fort.\n\nElle attend."
        << "Il pleut{+ fort+}.\n\n[-Anne-]{+Elle+} attend." << 2 << 1;
    // "d'Anne" is one word, apostrophe included, so one word goes and two come, "de" and "Yann".
    QTest::newRow("an apostrophe keeps its word") << "l'arrivée d'Anne"
                                                  << "l'arrivée de Yann"
                                                  << "l'arrivée [-d'Anne-]{+de Yann+}" << 2 << 1;
    QTest::newRow("everything new") << ""
                                    << "Premier mot."
                                    << "{+Premier mot.+}" << 2 << 0;
    QTest::newRow("everything gone") << "Dernier mot."
                                     << ""
                                     << "[-Dernier mot.-]" << 0 << 2;
}

void tst_WordDiff::compare()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    QFETCH(int, added);
    QFETCH(int, removed);
    const QList<ULWordDiff::Segment> segments = ULWordDiff::compare(before, after);
    QCOMPARE(marked(segments), expected);
    const ULWordDiff::WordCounts counts = ULWordDiff::countWords(segments);
    QCOMPARE(counts.added, qint64(added));
    QCOMPARE(counts.removed, qint64(removed));
}

// Whatever the change, the kept and removed text give the old version back, and the kept and
// added text the new one (written as the writer has it now).
void tst_WordDiff::segmentsRebuildBothTexts_data()
{
    // A row must not hold a word that differs only by a decomposed accent: the kept piece has the
    // new spelling, so the old text would not come back exactly.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("rewritten paragraph")
        << "Le gardien monta les cent marches, lentement, une à une.\nPuis il dormit."
        << "Lentement, le vieux gardien gravit les marches.\n\nIl ne dormit pas.";
    QTest::newRow("lines swapped") << "a\nb\nc\n"
                                   << "c\nb\na\n";
    // The emoji takes two UTF-16 units in a QString and must not be cut between them; the tab and
    // the double blank must come back as they were.
    QTest::newRow("emoji and spaces") << "Il rit 😀  fort"
                                      << "Il rit\tfort 😀";
}

void tst_WordDiff::segmentsRebuildBothTexts()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QString oldText;
    QString newText;
    for (const ULWordDiff::Segment &segment : ULWordDiff::compare(before, after)) {
        // A kept piece belongs to both texts, so it passes this test and the next one.
        if (segment.kind != Kind::Added)
            oldText += segment.text;
        if (segment.kind != Kind::Removed)
            newText += segment.text;
    }
    QCOMPARE(oldText, before);
    QCOMPARE(newText, after);
}

void tst_WordDiff::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // An apostrophe or a hyphen between letters holds a word together. Blanks are tokens too, so
    // the tokens joined give the text back.
    QTest::newRow("words and marks")
        << "Aujourd'hui, peut-être !"
        << QStringList{"Aujourd'hui", ",", " ", "peut-être", " ", "!"};
    // A run of line breaks is one token and the blanks after it are another.
    QTest::newRow("line breaks apart from blanks")
        << "fin.\n\n  Début" << QStringList{"fin", ".", "\n\n", "  ", "Début"};
    QTest::newRow("a trailing apostrophe is punctuation")
        << "les marins' chants" << QStringList{"les", " ", "marins", "'", " ", "chants"};
}

void tst_WordDiff::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(ULWordDiff::tokens(text), expected);
}

// Two texts of 150,000 tokens with nothing in common but their blanks: a comparison of seconds.
// Cancelled from another thread while it runs, it gives up with no segments; an uncancelled
// flag changes nothing.
void tst_WordDiff::cancelledComparisonGivesUp()
{
    QString before;
    QString after;
    // Each turn adds a word and a blank to both texts, so 75,000 turns give 150,000 tokens; the
    // letter before the number keeps the words of the two texts apart.
    for (int i = 0; i < 75000; ++i) {
        before += QStringLiteral("a%1 ").arg(i);
        after += QStringLiteral("b%1 ").arg(i);
    }
    std::atomic<bool> cancelled{false};
    QCOMPARE(
        ULWordDiff::compare(QStringLiteral("un deux"), QStringLiteral("un trois"), &cancelled),
        ULWordDiff::compare(QStringLiteral("un deux"), QStringLiteral("un trois")));
    std::atomic<bool> started{false};
    // Not empty at the start, so an empty list at the end proves that the comparison returned one.
    QList<ULWordDiff::Segment> segments{{Kind::Same, QStringLiteral("pas encore")}};
    std::thread comparing([&] {
        started = true;
        segments = ULWordDiff::compare(before, after, &cancelled);
    });
    // The pause below counts from when the thread runs. Without this wait a slow start could put
    // the cancelling before the comparison.
    while (!started)
        QThread::yieldCurrentThread();
    QThread::msleep(50);
    cancelled = true;
    // The thread writes segments and reads both texts by reference, so they may be used again only
    // after it has ended.
    comparing.join();
    QVERIFY(segments.isEmpty());
    // Cancelled before it starts, it does nothing.
    QVERIFY(ULWordDiff::compare(before, after, &cancelled).isEmpty());
}

QTEST_GUILESS_MAIN(tst_WordDiff)
#include "tst_worddiff.moc"

// With "joints" a line break inside a paragraph reads as a space: a paragraph wrapped again
// shows no change, while a paragraph's end, a hard break and a new block still do. "gardés",
// and the comparison without a choice, keep each break as one.
void tst_WordDiff::lineBreaksOfTheNotebook_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expected");
    // The same words twice, with the break moved from after "marchait" to after "longtemps".
    const QString wrapped = u"Il marchait\nlongtemps dans la nuit."_qs;
    const QString rewrapped = u"Il marchait longtemps\ndans la nuit."_qs;
    // The expected text is the new one without a mark, since a kept piece takes the new wrapping.
    QTest::newRow("joints: re-wrapped paragraph unchanged")
        << u"joints"_qs << wrapped << rewrapped << rewrapped;
    QTest::newRow("gardés: re-wrapped paragraph changed")
        << u"gardés"_qs << wrapped << rewrapped
        << u"Il marchait[-\nlongtemps -]{+ longtemps\n+}dans la nuit."_qs;
    // A null string makes the test leave the last argument out; one that is empty but not null
    // would go to lineBreaksOfField.
    QTest::newRow("no field: as gardés")
        << QString() << wrapped << rewrapped
        << u"Il marchait[-\nlongtemps -]{+ longtemps\n+}dans la nuit."_qs;
    // The blank before the break and the two after it are read together with it as one space.
    QTest::newRow("joints: blanks around the break")
        << u"joints"_qs << u"mot \n  suite"_qs << u"mot suite"_qs << u"mot suite"_qs;
    QTest::newRow("joints: a word changed in a re-wrapped paragraph")
        << u"joints"_qs << u"Il pleut\nfort ce soir."_qs << u"Il pleut fort\nce matin."_qs
        << u"Il pleut fort\nce [-soir-]{+matin+}."_qs;
    QTest::newRow("joints: a paragraph's end is no space")
        << u"joints"_qs << u"Fin.\n\nSuite."_qs << u"Fin. Suite."_qs
        << u"Fin.[-\n\n-]{+ +}Suite."_qs;
    // Two blanks before the break make it a Markdown hard break; the single blank in the row about
    // blanks does not.
    QTest::newRow("joints: a hard break stays one")
        << u"joints"_qs << u"Fin.  \nSuite."_qs << u"Fin. Suite."_qs
        << u"Fin.[-  \n-]{+ +}Suite."_qs;
    QTest::newRow("joints: a list's item is no paragraph line")
        << u"joints"_qs << u"Liste\n- un"_qs << u"Liste - un"_qs << u"Liste[-\n-]{+ +}- un"_qs;
}

void tst_WordDiff::lineBreaksOfTheNotebook()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    const QList<ULWordDiff::Segment> segments =
        field.isNull() ? ULWordDiff::compare(before, after)
                       : ULWordDiff::compare(before, after, ULWordDiff::lineBreaksOfField(field));
    QCOMPARE(marked(segments), expected);
    // What is kept and added is the new text as the writer has it.
    QString newText;
    for (const ULWordDiff::Segment &segment : segments) {
        if (segment.kind != Kind::Removed)
            newText += segment.text;
    }
    // The old text is not rebuilt here: where breaks read as spaces, a kept piece no longer has
    // the old wrapping.
    QCOMPARE(newText, after);
}
