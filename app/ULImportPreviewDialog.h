#pragma once

#include "ULImportedDocument.h"
#include "ULManuscriptImport.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;

// The cut of a manuscript shown before anything is written: its chapters with their words,
// and the rule that cuts them, which the writer may change.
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

    // Whether the writer asked for the import; a test's runner answers in place of the dialog.
    bool run();
    using Runner = std::function<bool(ULImportPreviewDialog &)>;
    static void setRunner(Runner runner);

private:
    void recut();

    const ULImportedDocument &m_document;
    ULSplitRule m_rule = ULSplitRule::Automatic;
    QList<ULImportedChapter> m_chapters;
    QComboBox *m_rules = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_total = nullptr;
};
