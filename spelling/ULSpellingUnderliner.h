#pragma once

#include "ULTextRange.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTextCursor>

#include <optional>

class QTextBlock;
class QTextDocument;
class QTimer;
class QTextEdit;
class ULSpellChecker;
class ULSpellingHighlighter;

// Continuous spell checking of a page text view: misspelled words get the wavy underline, as a
// format of their line's layout (drawn with the text, at no cost of its own). A line is checked
// when it changes, or when it comes into view for the first time since it changed; a long page
// opens and scrolls as fast as a short one and a key checks only its own line. The word being
// typed is left alone until the caret leaves it.
class ULSpellingUnderliner : public QObject
{
    Q_OBJECT

public:
    explicit ULSpellingUnderliner(QTextEdit *view);
    ~ULSpellingUnderliner() override;

    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Whether a dictionary is there to check with.
    bool isAvailable() const;
    // The checker to use instead of the interface language's (tests).
    void setChecker(ULSpellChecker *checker);

    // The view shows another document (a page kept with its undo history): its marks stay as
    // they were left, unless the checker or the switch changed since.
    void setDocument(QTextDocument *document);

    void scheduleCheck();
    void textDidChange();
    // A new page replaces the text: its lines are checked as they come into view.
    void pageWillLoad();
    void pageDidLoad();
    // Whether the marks are being laid: the document reports that as a change of its contents,
    // which is no edit.
    bool isMarking() const;
    // Checks the lines in view that are not checked yet, now (tests call this instead of
    // waiting).
    void checkNow();

    // The misspelled word that holds the position, among those underlined.
    std::optional<ULTextRange> misspelledWordAt(int position) const;
    QList<ULTextRange> underlinedWords() const;
    // The first misspelled word that starts at or after the position, wrapping to the start.
    std::optional<ULTextRange> nextMisspelledWord(int from) const;
    QStringList suggestions(const QString &word) const;
    void learn(const QString &word);

    // The notebook's own words (its pages' titles, its own title), never marked as misspelt.
    // The same set again costs nothing; a new one checks again only the lines that have marks.
    void setOwnWords(const QSet<QString> &words);
    const QSet<QString> &ownWords() const { return m_ownWords; }
    // The words of titles as the checker cuts a line into words: each as written and with a
    // capital, as it may start a sentence.
    static QSet<QString> wordsOfTitles(const QStringList &titles);

private:
    friend class ULSpellingHighlighter;

    // Marks the line's misspelled words, or only notes it as unchecked when `check` is false.
    void markBlock(const QTextBlock &block, const QString &text, bool check);
    // Checks the line again now, whatever the reason it was checked before.
    void recheckBlock(const QTextBlock &block);
    void contentsWillChange(int from, int charsRemoved, int charsAdded);
    // The highlighter and the signals of a document, once per document.
    void attach(QTextDocument *document);
    // Every mark of the shown document made again as lines are seen.
    void forgetVerdicts();
    void caretMoved();
    ULSpellChecker *checker() const;
    bool isCorrect(QStringView word) const;
    // Checks again the lines that have marks, and the pages kept away when they come back.
    void recheckMarkedLines();

    QTextEdit *m_view;
    // Chosen by setChecker(), else the interface language's when first needed.
    mutable ULSpellChecker *m_checker = nullptr;
    ULSpellingHighlighter *m_highlighter = nullptr;
    QTimer *m_timer;
    // The word left alone while it is typed; it follows the edits made meanwhile.
    QTextCursor m_typedWord;
    int m_caretAtLastChange = -1;
    bool m_enabled = true;
    // Set while the document reports a change: the lines it changed are checked at once unless
    // there are many of them (a page loaded, a long paste), which wait until they are seen.
    bool m_inContentsChange = false;
    bool m_checkChangedLines = false;
    int m_marking = 0;
    bool m_loadingPage = false;
    // Counts the changes of checker and of the switch; a document records the count its marks
    // were made under.
    int m_verdicts = 0;
    QSet<QString> m_ownWords;
};
