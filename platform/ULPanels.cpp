#include "ULPanels.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>

namespace {

ULPanels::SaveRunner &saveRunner()
{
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
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(label);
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
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!options.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, options.prompt);
    if (!options.nameFieldLabel.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, options.nameFieldLabel);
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
    QFileDialog dialog(parent, options.title, startDirectory(options.directory));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (options.canChooseDirectories && !options.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // Folders can still be chosen by opening them and confirming with the button.
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!options.allowedExtensions.isEmpty()) {
        QStringList patterns;
        for (const QString &ext : options.allowedExtensions)
            patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
        dialog.setNameFilter(patterns.join(u' '));
    }
    if (!options.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, options.prompt);
    addMessage(dialog, options.message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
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
