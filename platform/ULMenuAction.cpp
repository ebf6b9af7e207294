/*
 * Picks mnemonics for menu titles so that an item does not take a letter its neighbours use.
 * ULRetitle() gathers the letters of the other items in each menu that holds the item, tries to
 * keep the item's present letter, and otherwise asks ULMnemonicPosition() for a free one. Letters
 * are compared in lower case.
 */
#include "ULMenuAction.h"

#include <QMenu>

namespace {

bool isMnemonicLetter(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// The letter after a single "&", lower case; none when the text has no mnemonic.
QChar mnemonicOf(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return text.at(i + 1).toLower();
        // Steps over the second half of an escaped "&&", which shows as a plain ampersand.
        ++i;
    }
    return QChar();
}

} // namespace

qsizetype ULMnemonicPosition(const QString &title, const QSet<QChar> &used)
{
    // Pass 0 takes only word starts, pass 1 any letter. For "Undo Typing" with u and t used, pass
    // 0 finds nothing and pass 1 returns 1, the n.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < title.size(); ++i) {
            const bool wordStart = i == 0 || !title.at(i - 1).isLetterOrNumber();
            if ((pass == 0 && !wordStart) || !isMnemonicLetter(title.at(i)) ||
                used.contains(title.at(i).toLower()))
                continue;
            return i;
        }
    }
    return -1;
}

void ULRetitle(QAction *item, const QString &title)
{
    QSet<QChar> used;
    for (QObject *owner : item->associatedObjects()) {
        const auto *menu = qobject_cast<QMenu *>(owner);
        if (!menu)
            continue;
        for (const QAction *other : menu->actions()) {
            // The item's own letter is left out, or it would count as taken and could not be kept.
            const QChar letter = other == item ? QChar() : mnemonicOf(other->text());
            if (!letter.isNull())
                used.insert(letter);
        }
    }
    // The letter the writer may know already, where the new title has it: at a word's start
    // first.
    const QChar kept = mnemonicOf(item->text());
    qsizetype at = -1;
    for (int pass = 0; pass < 2 && at < 0 && !kept.isNull() && !used.contains(kept); ++pass) {
        for (qsizetype i = 0; i < title.size() && at < 0; ++i) {
            const bool wordStart = i == 0 || !title.at(i - 1).isLetterOrNumber();
            if ((pass == 1 || wordStart) && title.at(i).toLower() == kept)
                at = i;
        }
    }
    if (at < 0)
        at = ULMnemonicPosition(title, used);
    const QString text = at < 0 ? title : title.left(at) + u'&' + title.mid(at);
    if (item->text() != text)
        item->setText(text);
}
