#pragma once

#include "ULExportOrder.h"
#include "ULExportWriter.h"
#include "ULFrontMatter.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// File > Export…: the format, the Book pages checked and dragged into order, the layout and the
// destination. An export keeps the choice in the notebook for the next one (the destination's
// folder in this computer's preferences), Cancel keeps nothing; an existing file is replaced
// only once the writer says so; the file is shown in the file manager at the end, and a failure
// is told in an alert that names the file.
class ULExportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ULExportWindow(const QString &notebook, QWidget *parent = nullptr);

    // The pages as the list shows them now.
    QList<ULExportPage> pages() const;
    QString destination() const;

public slots:
    // Exports with the choices shown; true when the file was written.
    bool exportBook();
    void chooseDestination();
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's parts, built once: the format's choices (the typography's named for the
    // book's language), the pages in the order kept, giving back the settings kept with them,
    // and the layout of it all.
    void buildChoices(const std::optional<ULFrontMatter::Fields> &fields);
    ULExportSettings loadPages();
    void layOut();
    // Moves the selected page up (-1) or down (1); false when it cannot go further.
    bool movePage(int by);
    void formatChanged();
    void keepChoice() const;
    ULExportSettings settings() const;
    ULExportOptions options() const;
    ULExportFormat format() const;
    void setRunning(bool running);

    QString m_notebook;
    QString m_title;
    QComboBox *m_format = nullptr;
    QComboBox *m_layout = nullptr;
    QComboBox *m_font = nullptr;
    QComboBox *m_paper = nullptr;
    QCheckBox *m_typography = nullptr;
    QListWidget *m_pages = nullptr;
    QLineEdit *m_destination = nullptr;
    QPushButton *m_choose = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_running = false;
    bool m_cancelled = false;
};
