#pragma once

#include "ULProjectItem.h"
#include "ULSection.h"

#include "ULFileSystem.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <memory>

class QAction;
class QTimer;
class ULOutlineModel;
class ULOutlineView;
class ULProjectWindowController;

// The outline of a notebook window (Affichage > Plan): the book's chapters as a table of their
// synopses, statuses, points of view, words and targets, in place of the paper while it is
// shown. A part of the window's controller: it answers its own menu commands, writes the
// fields a writer edits in it (the open page's through its session, so that its unsaved text
// stays and no other version is made of it), and moves a chapter dragged in it.
class ULBookOutline : public QObject
{
    Q_OBJECT

public:
    // Takes its place beside the controller's paper, out of sight until asked for.
    explicit ULBookOutline(ULProjectWindowController *controller);
    ~ULBookOutline() override;

    bool isShown() const;
    void setShown(bool shown);
    ULOutlineView *view() const { return m_view; }
    ULOutlineModel *model() const { return m_model; }

    // Writes one field of a page; false (the writer told why) when it could not be written.
    bool writeField(const ULProjectItemPtr &page, const QString &key, const QString &value);
    // Moves a chapter to `index` of the book, renumbering it; the open page is saved first and
    // stays open.
    bool moveChapter(const ULProjectItemPtr &page, qsizetype index);
    // Leaves the outline for the page, open in the editor.
    void openPage(const ULProjectItemPtr &page);

    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    // Affichage > Plan: the outline in place of the page, or the page again.
    void toggleOutline();
    // Carnet > Modifier les statuts…
    void editStatuses();

signals:
    // A chapter dragged to another place of the book, which moveChapter carries out through the
    // window's undoable move.
    void moveRequested(const ULProjectItemPtr &page, qsizetype index);
    // The notebook's statuses changed (written in projet.md).
    void statusesChanged(const QStringList &statuses);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void scheduleReload();
    // The sidebar's status marks: every page's status read again on a worker (only its front
    // matter, and only for the files changed since), then handed to the sidebar's model.
    void readSidebarStatuses();

    struct KnownStatus
    {
        ULFileSystem::Stamp stamp;
        QString status;
    };
    QHash<QString, KnownStatus> m_knownStatuses;
    quint64 m_statusGeneration = 0;
    std::shared_ptr<std::atomic_bool> m_statusCancel;

    ULProjectWindowController *m_controller;
    ULOutlineModel *m_model = nullptr;
    ULOutlineView *m_view = nullptr;
    QTimer *m_reloadTimer = nullptr;
};
