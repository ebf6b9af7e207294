#pragma once

#include <QObject>

class QAction;
class ULProjectWindowController;

// The notebook's text as the window's menus set it: the language of its spelling, its line
// breaks (kept, or joined in the preview and the export) and the preview beside the page; and,
// once, the offer to join the lines of a Book written hard-wrapped (the "ulCommands" part of
// the window). What it chooses is written into projet.md.
class ULTextSettings : public QObject
{
    Q_OBJECT

public:
    // Made once the window's editor is: it looks at once, on a worker, for a hard-wrapped Book.
    explicit ULTextSettings(ULProjectWindowController *controller);

    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    // The item's property "ulLanguage" becomes the language of the notebook's text.
    void chooseTextLanguage(QAction *sender);
    // The item's property "ulLineBreaks" ("gardés" or "joints") becomes the notebook's line
    // breaks, in projet.md, the preview and the export.
    void chooseLineBreaks(QAction *sender);
    void togglePreview();

private:
    // Looks, on a worker, whether the Book's pages are hard-wrapped, when the notebook says
    // nothing of its line breaks; if they are, the editor offers once to join them.
    void lookForHardWrappedPages();

    ULProjectWindowController *m_controller;
};
