#pragma once

#include "ULImportedDocument.h"
#include "ULManuscriptImport.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

// The cut of a manuscript shown before anything is written: its chapters with their words, the
// opening of the chapter selected (so that the writer sees where each cut falls), the rule that
// cuts them, which the writer may change, and, from a notebook's window, whether the chapters
// make a new notebook or follow that notebook's Book.
class ULImportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    ULImportPreviewDialog(const ULImportedDocument &document, QWidget *parent = nullptr);

    ULSplitRule rule() const { return m_rule; }
    void setRule(ULSplitRule rule);
    const QList<ULImportedChapter> &chapters() const { return m_chapters; }
    // The rows as shown: "Title — 1 234 mots".
    QStringList rows() const;
    // What the preview pane shows of the chapter at `row`: its heading and its first lines.
    QString openingOfChapter(int row) const;
    QString shownOpening() const;
    void selectChapter(int row);

    // Offers to put the chapters at the end of the Book of the notebook titled `title`.
    void offerOpenNotebook(const QString &title);
    bool intoOpenNotebook() const;
    void setIntoOpenNotebook(bool into);

    // Whether the writer asked for the import; a test's runner answers in place of the dialog.
    bool run();
    using Runner = std::function<bool(ULImportPreviewDialog &)>;
    static void setRunner(Runner runner);

    // How much of a chapter the preview pane shows.
    static constexpr int OpeningLength = 1500;

private:
    void recut();

    const ULImportedDocument &m_document;
    ULSplitRule m_rule = ULSplitRule::Automatic;
    QList<ULImportedChapter> m_chapters;
    QComboBox *m_rules = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_total = nullptr;
    QPlainTextEdit *m_opening = nullptr;
    QRadioButton *m_newNotebook = nullptr;
    QRadioButton *m_openNotebook = nullptr;
};
