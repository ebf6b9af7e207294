#pragma once

#include "ULError.h"
#include "ULProject.h"
#include "ULProjectItem.h"
#include "ULSection.h"

#include <QList>
#include <QString>

#include <optional>

// Moving pages (a chapter to another place in the book, a page to another section) as one
// operation that a crash cannot leave half done: the renames are first written down as a plan
// in .umberleaf/, the pages go through hidden temporary names so that no two ever share a name,
// and opening the notebook after a crash rolls a plan back or finishes it.
class ULPageMoves
{
public:
    // One page's file before and after, both relative to the notebook ("Livre/03 - Nuit.md").
    struct Rename
    {
        QString from;
        QString to;

        bool operator==(const Rename &other) const { return from == other.from && to == other.to; }
    };

    // Where a plan under way is kept.
    static QString planFileOfNotebook(const QString &notebook);

    // The renames that make the file order of the book `order` (its pages, any of which may
    // come from another section): numbered 1, 2, 3... in that order, with as many digits as the
    // notebook's longest chapter number has (two when none has any, more when the count needs
    // them); each page keeps the rest of its name. Pages whose name stays are left out.
    static QList<Rename> bookPlan(const ULProject &project, const QList<ULProjectItemPtr> &order);
    // The book's pages with `page` taken out and put back at `index` (0 first, past the end
    // last); a page of another section arrives there.
    static QList<ULProjectItemPtr> reordered(const ULProject &project, const ULProjectItem &page,
                                             qsizetype index);
    // The rename that takes `page` to the section: a book page that leaves loses its number,
    // one that arrives gets the next; a title already taken there gets " 2", " 3"...
    static std::optional<Rename> sectionPlan(const ULProject &project, const ULProjectItem &page,
                                             ULSection section);

    // Moves the page to `index` of the book, renumbering it.
    [[nodiscard]] static bool moveInBook(const ULProject &project, const ULProjectItem &page,
                                         qsizetype index, QList<Rename> *done = nullptr,
                                         ULError *error = nullptr);
    [[nodiscard]] static bool moveToSection(const ULProject &project, const ULProjectItem &page,
                                            ULSection section, QList<Rename> *done = nullptr,
                                            ULError *error = nullptr);
    // Carries out the renames as one operation. On a failure the pages are back under their
    // old names, or (after the last temporary is made) the plan stays for the next open to
    // finish; either way every page is whole.
    [[nodiscard]] static bool perform(const QString &notebook, const QList<Rename> &renames,
                                      ULError *error = nullptr);
    // Rolls back or finishes the plan a crash left; true when none is left. Called when a
    // notebook is opened.
    [[nodiscard]] static bool recover(const QString &notebook, ULError *error = nullptr);

    // For the crash tests: called after each step of perform() (the plan written, each rename,
    // the second half begun, the plan removed), counting from 1.
    static void setStepObserver(void (*observer)(int step));
};
