#pragma once

#include "ULProjectItem.h"
#include "ULSection.h"

#include <QObject>
#include <QString>

#include <functional>

class ULAlert;
class ULProjectWindowController;

// The window's side of the "[[Title]]" links: a link followed in the editor (a click in the
// preview, Ctrl+click in the text) opens the page of that title, in any section, found ignoring
// letter case and accents; when the notebook has none, the writer is asked whether to make it,
// and in which section. A new page never takes an existing page's file.
//
// It also gives the page text the notebook's own words, the words of its pages' titles and of
// its title, each time the sidebar is rebuilt, so that the names of its characters and places
// are never marked as misspelt.
class ULPageLinks : public QObject
{
    Q_OBJECT

public:
    using AlertRunner = std::function<int(const ULAlert &alert)>;
    // The sections a new page may go to, in the order the alert offers them.
    static constexpr ULSection CreationSections[] = {ULSection::Characters, ULSection::Places,
                                                     ULSection::Notes};

    // A child of the controller; `runAlert` is the window's own way of asking.
    ULPageLinks(ULProjectWindowController *controller, AlertRunner runAlert);

    // The page of the sidebar whose title is `title` ignoring case and accents, the Book first.
    ULProjectItemPtr pageTitled(const QString &title) const;
    // Opens the page of that title, or offers to make it.
    void follow(const QString &title);
    // The form of a title in which letter case and accents no longer count.
    static QString foldedTitle(const QString &title);

private:
    void feedOwnWords();

    ULProjectWindowController *m_controller;
    AlertRunner m_runAlert;
};
