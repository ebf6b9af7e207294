#pragma once

#include "ULPageMarkup.h"

#include <QObject>
#include <QPoint>

#include <optional>

class QAction;
class QMenu;
class QTextCursor;
class ULPageTextView;

// The "[[Title]]" links of the page text, followed as in the preview: Ctrl+click on one (the
// pointer is a hand while Ctrl is held over it), Ctrl+Return with the caret in one, or
// "Ouvrir « Titre »" in the text's context menu. Following a link only says which title it
// names: the window finds the page, or offers to make it. Links in code are text.
class ULPageLinkFollower : public QObject
{
    Q_OBJECT

public:
    explicit ULPageLinkFollower(ULPageTextView *view);

    // The link at a place of the text, or nullopt.
    std::optional<ULPageMarkup::PageLink> linkAtPosition(int position) const;
    // The link under a point of the view's viewport, or nullopt.
    std::optional<ULPageMarkup::PageLink> linkAtPoint(const QPoint &point) const;
    // Puts "Ouvrir « Titre »" at the top of the menu for the link at `position`, if any.
    void addToMenu(QMenu *menu, int position);

signals:
    void linkActivated(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pointer's shape for where it is and whether Ctrl is held.
    void updatePointer(const QPoint &point, Qt::KeyboardModifiers modifiers);

    ULPageTextView *m_view;
    bool m_showingHand = false;
};
