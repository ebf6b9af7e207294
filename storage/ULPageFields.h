#pragma once

#include "ULError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One front-matter field of a page changed in place: the field's own line is rewritten (or a
// line added before the block's closing line, or a block put in front of a page that has
// none), and every other byte of the file stays as it was: the other fields and their order,
// the body, the byte-order mark, the line ends, the encoding. The outline edits pages the
// writer is not looking at; rewriting them whole would turn a CR LF page into an LF one.
class ULPageFields
{
public:
    // The page fields the outline shows and edits.
    static constexpr const char *Synopsis = "resume";
    static constexpr const char *Status = "statut";
    static constexpr const char *PointOfView = "pdv";
    static constexpr const char *Target = "objectif";

    // The file's bytes with `key` (lower case, no colon) set to `value` (line breaks made
    // spaces, blanks at either end dropped). An empty value keeps the field, empty; a field
    // absent stays absent. A key written twice has its last line, the one read, changed.
    // nullopt, with the error, for bytes that cannot be changed without touching others
    // (a UTF-16 file that does not read back to its own bytes, a file that is not text).
    static std::optional<QByteArray> withField(const QByteArray &bytes, const QString &key,
                                               const QString &value, ULError *error = nullptr);

    // The same on a file of the notebook `root`, written atomically (never through a link
    // that leaves it); nothing is written when the bytes stay the same.
    [[nodiscard]] static bool writeField(const QString &path, const QString &root,
                                         const QString &key, const QString &value,
                                         ULError *error = nullptr);

    // The value as the field will hold it.
    static QString normalizedValue(const QString &value);
    // A word target as written in `objectif:` ("2500", "2 500", "3000 mots"); 0 when none.
    static qint64 targetOfField(const QString &value);
};

// The statuses a notebook's pages may have, the writer's own list: projet.md's `statuts:`
// field, written as the tags are ("idée, premier jet, à relire, fini"), in their order.
namespace ULPageStatuses {

QStringList defaultStatuses();
// The list of the notebook's projet.md; the default list when it names none.
QStringList ofNotebook(const QString &folder);
// The list of a `statuts:` value; the default list when it holds none.
QStringList fromField(const QString &value);
QString fieldFromList(const QStringList &statuses);
// Writes the list into projet.md, its other fields and text untouched.
[[nodiscard]] bool write(const QString &folder, const QStringList &statuses,
                         ULError *error = nullptr);

} // namespace ULPageStatuses
