/*
 * Shows the save and open file dialogs and returns the chosen path, or nothing on cancel. Each
 * panel function first looks for an installed runner and, if there is one, returns its answer
 * without building a dialog. Otherwise it builds a widget-based dialog, fills it from the options
 * with the helpers here and runs it modally. The open panel switches to a dialog subclass when
 * files and folders may both be chosen, and reads the result from that class instead of from the
 * selection.
 */
#include "ULPanels.h"

#include "ULLocalization.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <memory>

namespace {

ULPanels::SaveRunner &saveRunner()
{
    // Made on first use and handed out by reference, so that setSaveRunner() can replace it; an
    // empty function means the real dialog.
    static ULPanels::SaveRunner r;
    return r;
}

ULPanels::OpenRunner &openRunner()
{
    static ULPanels::OpenRunner r;
    return r;
}

QString startDirectory(const QString &directory)
{
    return directory.isEmpty() ? QDir::homePath() : directory;
}

// The widget-based dialog lays itself out in a grid; the explanation goes in a last row.
void addMessage(QFileDialog &dialog, const QString &message)
{
    if (message.isEmpty())
        return;
    auto *label = new QLabel(message, &dialog);
    label->setWordWrap(true);
    // rowCount() is the first row past the existing ones, and the label spans all columns.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(label);
}

// A panel where both files and folders can be chosen, which Qt's modes do not offer: confirming
// with a folder selected chooses it instead of going into it (a double click still goes in),
// and a button chooses the folder being shown.
class FileOrFolderDialog : public QFileDialog
{
public:
    FileOrFolderDialog(QWidget *parent, const QString &title, const QString &start)
        : QFileDialog(parent, title, start)
    {
        // The button box looked up below belongs to the widget-based dialog, so the native one is
        // turned off first.
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        if (auto *buttons = findChild<QDialogButtonBox *>()) {
            QPushButton *here =
                buttons->addButton(ULLocalizedString(QStringLiteral("Choisir ce dossier")),
                                   QDialogButtonBox::ActionRole);
            here->setObjectName(QStringLiteral("ULChooseShownFolder"));
            // An auto-default button would take over Return once it has the focus.
            here->setAutoDefault(false);
            connect(here, &QPushButton::clicked, this, [this] {
                // Takes the folder on show whatever is selected, and closes through
                // QDialog::accept() so that the selection is not examined.
                chosen = QDir(directory()).absolutePath();
                QDialog::accept();
            });
        }
    }

    // Empty until a choice is confirmed; runOpenPanel() reads it after exec().
    QString chosen;

    // QFileDialog::accept() would enter a selected folder, so a folder bypasses it. For a file it
    // runs as usual and may leave the dialog open, hence the check of result() before the path is
    // kept.
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && QFileInfo(files.constFirst()).isDir()) {
            chosen = files.constFirst();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
        if (result() == QDialog::Accepted && !files.isEmpty())
            chosen = selectedFiles().value(0);
    }
};

// Sets the filter as its name followed by its patterns, the patterns shown only when the filter
// has no name; no filter at all takes the file-type row away.
void setFilter(QFileDialog &dialog, const QString &name, const QStringList &extensions)
{
    if (extensions.isEmpty()) {
        // These are the object names of Qt's own widgets; a name that is not found is passed over.
        for (const char *part : {"fileTypeCombo", "fileTypeLabel"}) {
            if (QWidget *row = dialog.findChild<QWidget *>(QLatin1String(part)))
                row->hide();
        }
        return;
    }
    QStringList patterns;
    // Both cases are listed, so "epub" under the name "Livre EPUB" gives "Livre EPUB (*.epub
    // *.EPUB)".
    for (const QString &ext : extensions)
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
    const QString list = patterns.join(u' ');
    if (name.isEmpty()) {
        dialog.setNameFilter(list);
        return;
    }
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(name + QStringLiteral(" (") + list + u')');
}

} // namespace

std::optional<QString> ULPanels::runSavePanel(const SaveOptions &options, QWidget *parent)
{
    if (saveRunner())
        return saveRunner()(options, parent);
    QFileDialog dialog(parent, options.title, startDirectory(options.directory));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The widget-based dialog, so that the labels and the explanation can be set.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An existing file is returned like any other path, with no question asked here.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!options.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, options.prompt);
    if (!options.nameFieldLabel.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, options.nameFieldLabel);
    setFilter(dialog, options.filterName, options.allowedExtensions);
    dialog.selectFile(options.nameFieldValue);
    addMessage(dialog, options.message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> ULPanels::runOpenPanel(const OpenOptions &options, QWidget *parent)
{
    if (openRunner())
        return openRunner()(options, parent);
    const bool both = options.canChooseDirectories && options.canChooseFiles;
    std::unique_ptr<QFileDialog> panel;
    if (both)
        panel = std::make_unique<FileOrFolderDialog>(parent, options.title,
                                                     startDirectory(options.directory));
    else
        panel = std::make_unique<QFileDialog>(parent, options.title,
                                              startDirectory(options.directory));
    QFileDialog &dialog = *panel;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (options.canChooseDirectories && !options.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Unlike the save panel, an open panel without extensions skips setFilter() and so keeps its
    // file-type row.
    if (!options.allowedExtensions.isEmpty())
        setFilter(dialog, options.filterName, options.allowedExtensions);
    if (!options.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, options.prompt);
    addMessage(dialog, options.message);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (both) {
        // The cast holds because the same flag chose the class above. selectedFiles() need not
        // name the folder taken with the extra button.
        const QString chosen = static_cast<FileOrFolderDialog &>(dialog).chosen;
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    }
    if (dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void ULPanels::setSaveRunner(SaveRunner r)
{
    saveRunner() = std::move(r);
}

void ULPanels::setOpenRunner(OpenRunner r)
{
    openRunner() = std::move(r);
}
