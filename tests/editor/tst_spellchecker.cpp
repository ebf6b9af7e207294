// The dictionaries' lives: released when no editor checks with them (a window closed), kept
// while one does, and the words ignored for the session still ignored when a dictionary is
// opened again or its verdicts are forgotten.
#include "EditorTestSupport.h"
#include "ULSpellChecker.h"
#include "ULSpellingUnderliner.h"

#include <QRandomGenerator>

namespace {

// A word no dictionary holds.
QString inventedWord()
{
    QString word = QStringLiteral("zq");
    for (int i = 0; i < 9; ++i)
        word += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return word;
}

} // namespace

class TestSpellChecker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ignoredWordOutlivesItsDictionary_data();
    void ignoredWordOutlivesItsDictionary();
    void dictionaryInUseStays();
};

void TestSpellChecker::init()
{
    if (!ULSpellChecker::forLanguage(QStringLiteral("fr"))->isAvailable())
        QSKIP("no French dictionary (hunspell-fr) on this machine");
}

void TestSpellChecker::ignoredWordOutlivesItsDictionary_data()
{
    // What happens between ignoring the word and asking again.
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("the dictionary is released and opened again") << "release";
    QTest::newRow("the verdicts are forgotten") << "forget";
}

void TestSpellChecker::ignoredWordOutlivesItsDictionary()
{
    QFETCH(QString, meanwhile);
    const QString ignored = inventedWord();
    const QString other = inventedWord();
    ULSpellChecker::forLanguage(QStringLiteral("fr"))->ignoreWord(ignored);
    if (meanwhile == QLatin1String("release")) {
        ULSpellChecker::releaseUnused();
    } else {
        // More words than the checker keeps verdicts for.
        ULSpellChecker *checker = ULSpellChecker::forLanguage(QStringLiteral("fr"));
        for (int i = 0; i < 20001; ++i)
            checker->isCorrect(QStringLiteral("zz%1").arg(i));
    }
    ULSpellChecker *checker = ULSpellChecker::forLanguage(QStringLiteral("fr"));
    QVERIFY(checker->isAvailable());
    QVERIFY(checker->isCorrect(ignored));
    QVERIFY(!checker->isCorrect(other));
    QVERIFY(checker->isCorrect(QStringLiteral("maison")));
}

// Another window closes while this editor checks in French: its dictionary stays.
void TestSpellChecker::dictionaryInUseStays()
{
    ShownEditor shown(false);
    shown.editor->setTextLanguage(QStringLiteral("fr"));
    ULSpellingUnderliner *spelling = shown.editor->textView()->spelling();
    const QString invented = inventedWord();
    shown.editor->setText(QStringLiteral("La maison %1 du port.").arg(invented), QUrl());
    spelling->checkNow();
    QCOMPARE(spelling->underlinedWords(), QList<ULTextRange>({{10, int(invented.size())}}));

    ULSpellChecker *before = ULSpellChecker::forLanguage(QStringLiteral("fr"));
    ULSpellChecker::releaseUnused();
    QCOMPARE(ULSpellChecker::forLanguage(QStringLiteral("fr")), before);
    shown.editor->setText(QStringLiteral("%1 et la mer.").arg(invented), QUrl());
    spelling->checkNow();
    QCOMPARE(spelling->underlinedWords(), QList<ULTextRange>({{0, int(invented.size())}}));
    QVERIFY(!spelling->suggestions(QStringLiteral("maisson")).isEmpty());
}

UL_EDITOR_TEST_MAIN(TestSpellChecker)
#include "tst_spellchecker.moc"
