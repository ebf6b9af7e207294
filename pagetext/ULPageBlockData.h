#pragma once

#include <QList>
#include <QTextBlock>
#include <QTextBlockUserData>

// What the text view keeps beside each line of the page, so that a key recounts and rechecks
// only the line it changed: the line's words (-1 until counted) and its misspelled words, as
// (start, length) within the line, once the line has been checked.
class ULPageBlockData : public QTextBlockUserData
{
public:
    struct Word
    {
        int start = 0;
        int length = 0;
    };

    int words = -1;
    bool spellingChecked = false;
    QList<Word> misspelled;

    // The block's data, made on first use.
    static ULPageBlockData *of(QTextBlock block)
    {
        auto *data = static_cast<ULPageBlockData *>(block.userData());
        if (!data) {
            data = new ULPageBlockData;
            block.setUserData(data);
        }
        return data;
    }
    // The block's data, null while it has none.
    static const ULPageBlockData *find(const QTextBlock &block)
    {
        return static_cast<const ULPageBlockData *>(block.userData());
    }
};
