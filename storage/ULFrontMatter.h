#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Reads and writes the "---" block of field lines at the top of a notebook's text files. Text
// that is not a well-formed block simply has no fields; nothing here fails.
class ULFrontMatter
{
public:
    using Fields = QHash<QString, QString>;

    // The fields of the block, with lower-case keys. `body` receives the text after the block
    // (the whole text, line ends normalised, when there is no block); `keys` the keys in the order
    // of their first appearance. Lines between two dashed lines without a single field among
    // them are no block but text; an empty block ("---" twice) is one.
    static Fields fieldsFromString(const QString &text, QString *body = nullptr,
                                   QStringList *keys = nullptr);

    // The whole file text: the block with `keys` in order (values taken from `values`, empty
    // when missing), an empty line, then `body` when it is not null. Without keys it is the body
    // alone, or an empty block and the body when the body would itself read as a block; a null
    // body without keys gives the empty block. Either way fieldsFromString gives the body back
    // (with LF line ends).
    static QString stringWithKeys(const QStringList &keys, const Fields &values,
                                  const QString &body = QString());

    // Where the closing line of a block starting at the top of `text` (already with LF line ends)
    // ends, just after its three hyphens; -1 when there is no well-formed block.
    static qsizetype closingLineEnd(QStringView text);
    // Whether `body`, written alone, would open with what looks like a block (CR LF counted as
    // LF), here or to another Markdown program.
    static bool wouldReadAsBlock(const QString &body);
};
