#pragma once

#include "ULNotebookReplace.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;
class ULNotebookSearchPanel;
class ULProjectWindowController;
class ULSidebarView;

// The notebook window's search: the panel above the sidebar's sections, the pages it searches
// (the open page as the editor holds it), opening a result, Replace All and its undo, and the
// renaming of a tag in every page. It answers the search's menu items (the "ulCommands" part
// of the window).
class ULWindowSearch : public QObject
{
    Q_OBJECT

public:
    explicit ULWindowSearch(ULProjectWindowController *controller);

    // Made once, in the sidebar above the outline, which it hides while it shows results.
    QWidget *buildPanel(QWidget *sidebar, ULSidebarView *outline);
    ULNotebookSearchPanel *panel() const;

    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    void findInNotebook();
    void replaceAllInNotebook();
    // Writes back the texts of the pages the last Replace All (or tag rename) changed.
    void undoReplaceInNotebook();
    void renameTagEverywhere(QAction *sender = nullptr);

private:
    // The sidebar's pages in order; the open page as the editor holds it, when asked.
    QList<ULSearchPage> pagesToSearch(bool withUnsavedText) const;
    void openSearchResult(const QString &path, qsizetype start, qsizetype length);
    void rewritePages(const QList<ULNotebookReplace::PlanEntry> &plan);
    void finishRewrite(const ULNotebookReplace::Outcome &outcome, const QString &what);

    ULProjectWindowController *m_controller;
    QPointer<ULNotebookSearchPanel> m_panel;
    QList<ULNotebookReplace::Written> m_lastRewrite;
};
