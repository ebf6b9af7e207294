#pragma once

#include "ULTextRange.h"

#include <QObject>
#include <QStringList>
#include <QTextCursor>

#include <optional>

class QTimer;
class ULPageTextView;
class ULSpellChecker;

// Continuous spell checking of a page text view: misspelled words get the wavy underline.
// Only the lines in view are checked, a moment after the text changes or scrolls, so that a
// long page opens and scrolls as fast as a short one; the word being typed is left alone until
// the caret leaves it.
class ULSpellingUnderliner : public QObject
{
    Q_OBJECT

public:
    explicit ULSpellingUnderliner(ULPageTextView *view);

    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Whether a dictionary is there to check with.
    bool isAvailable() const;
    // The checker to use instead of the interface language's (tests).
    void setChecker(ULSpellChecker *checker);

    void scheduleCheck();
    void textDidChange();
    // Checks the lines in view now (tests call this instead of waiting).
    void checkNow();

    // The misspelled word that holds the position, among those underlined.
    std::optional<ULTextRange> misspelledWordAt(int position) const;
    QList<ULTextRange> underlinedWords() const;
    // The first misspelled word that starts at or after the position, wrapping to the start.
    std::optional<ULTextRange> nextMisspelledWord(int from) const;
    QStringList suggestions(const QString &word) const;
    void learn(const QString &word);

private:
    ULPageTextView *m_view;
    ULSpellChecker *m_checker = nullptr;
    QTimer *m_timer;
    // Cursors follow the edits made before the next check, so a word stays found.
    QList<QTextCursor> m_underlined;
    int m_caretAtLastChange = -1;
    bool m_enabled = true;
};
