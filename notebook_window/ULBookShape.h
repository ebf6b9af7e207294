#pragma once

#include "ULPageMoves.h"
#include "ULProjectItem.h"
#include "ULSection.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class QAction;
class ULProjectWindowController;

// The shape of the book in a notebook window: a chapter moved to another place (renumbering the
// Book), a page moved to another section, a page split at the caret, a page joined with the
// next. Each is one operation on the files (ULPageMoves' plan, so that a crash leaves no page
// half renamed), one snapshot in the history, and one step that Édition > Annuler le
// déplacement takes back while the files are still as it left them. The open page stays open
// through all of it, with its text, its caret and its undo history.
class ULBookShape : public QObject
{
    Q_OBJECT

public:
    explicit ULBookShape(ULProjectWindowController *controller);

    // Moves the page to `index` of the Book (0 first; a page of another section arrives
    // there). False when nothing moved; the writer has been told why.
    bool movePageInBook(const ULProjectItemPtr &page, qsizetype index);
    bool movePageToSection(const ULProjectItemPtr &page, ULSection section);
    // A page dropped in the sidebar: on a section's row (`row` < 0) or between the rows of a
    // section, `row` being the place among its pages.
    void pageDropped(const QString &path, ULSection section, int row);
    // Splits the open page at `position` of its text (the caret for the menu item).
    bool splitOpenPage(int position);
    bool joinWithNextPage(const ULProjectItemPtr &page);

    // The last operation that the undo item takes back ("move", "split", "join"), or empty.
    QString undoableOperation() const;
    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    void movePageUp(QAction *sender = nullptr);
    void movePageDown(QAction *sender = nullptr);
    // The item's property "ulSection" is the section the page goes to.
    void moveToSection(QAction *sender = nullptr);
    void undoBookShape();
    void splitPageHere();
    void joinNextPage(QAction *sender = nullptr);

private:
    // One operation as the undo takes it back: the renames done (relative to the notebook),
    // after the pages written (relative, under their names before the renames; no bytes: the
    // page did not exist), and what the files held when it ended (none: the file is gone).
    struct Write
    {
        QString path;
        std::optional<QByteArray> before;
    };
    struct Operation
    {
        QString what;
        QList<ULPageMoves::Rename> renames;
        QList<Write> writes;
        QHash<QString, std::optional<QByteArray>> after;
    };

    // What every operation begins with: the open page written, or the refusal told.
    bool saveOpenPageFirst();
    // Carries out the renames with the export order and the open page following them, then
    // rebuilds the sidebar; false (told) when the plan failed.
    bool performRenames(const QList<ULPageMoves::Rename> &renames);
    // The pages of the operation as they are now go to the history as one snapshot.
    void recordInHistory(const Operation &operation);
    // Notes what the touched files now hold, for the undo's check, and keeps the operation.
    void finishOperation(Operation operation);
    bool filesAreAsLeft(const Operation &operation) const;
    ULProjectItemPtr targetPage(QAction *sender) const;
    // The page after `page` in its section, or null.
    ULProjectItemPtr nextPage(const ULProjectItem &page) const;
    void moveBy(QAction *sender, int offset);
    QString absolute(const QString &relative) const;
    QString relative(const QString &path) const;
    void refuse(const QString &message, const QString &detail = QString());

    ULProjectWindowController *m_controller;
    std::optional<Operation> m_last;
};
