#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The program's file panels. Every panel goes through these functions, whose runners a test
// replaces to answer "this folder" without a real dialog.
class ULPanels
{
public:
    struct SaveOptions
    {
        QString title;
        QString prompt;         // the button that confirms
        QString nameFieldLabel; // shown before the name field
        QString nameFieldValue; // the name proposed
        QString message;        // a line of explanation above the panel
        QString directory;      // where the panel opens; empty: the user's home
        // The kind of file written, as its filter reads ("Livre EPUB"), with its extensions
        // (lower-case, without dot); none: the panel shows no file-type row at all.
        QString filterName;
        QStringList allowedExtensions;
    };
    struct OpenOptions
    {
        QString title;
        QString prompt;
        QString message;
        bool canChooseFiles = true;
        bool canChooseDirectories = false;
        QStringList allowedExtensions; // lower-case, without dot; empty: any file
        // What the filter lets through, as it reads in the panel ("Images (JPEG, PNG)").
        QString filterName;
        QString directory;
    };

    // The chosen path, or nullopt when the user cancelled.
    static std::optional<QString> runSavePanel(const SaveOptions &options, QWidget *parent);
    static std::optional<QString> runOpenPanel(const OpenOptions &options, QWidget *parent);

    using SaveRunner = std::function<std::optional<QString>(const SaveOptions &, QWidget *)>;
    using OpenRunner = std::function<std::optional<QString>(const OpenOptions &, QWidget *)>;
    // Tests: answer panels without showing them. Null restores the dialogs.
    static void setSaveRunner(SaveRunner runner);
    static void setOpenRunner(OpenRunner runner);
};
