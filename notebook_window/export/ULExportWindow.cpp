#include "ULExportWindow.h"

#include "ULAlert.h"
#include "ULFileBrowser.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPanels.h"
#include "ULProject.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

constexpr int FileNameRole = Qt::UserRole + 1;

QComboBox *comboBox(const char *name, const QList<std::pair<QString, QString>> &items)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    for (const auto &[title, value] : items)
        box->addItem(title, value);
    return box;
}

void select(QComboBox *box, const QString &value)
{
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}

} // namespace

ULExportWindow::ULExportWindow(const QString &notebook, QWidget *parent)
    : QDialog(parent), m_notebook(notebook)
{
    setObjectName(QStringLiteral("ExportWindow"));
    setWindowTitle(ULLocalizedString(QStringLiteral("Exporter le livre")));
    const std::optional<ULFrontMatter::Fields> fields =
        ULProject::metadataOfProjectAtURL(notebook);
    m_title = fields ? fields->value(QStringLiteral("titre")).trimmed() : QString();
    if (m_title.isEmpty())
        m_title = ULFileSystem::lastComponent(notebook);

    m_format = comboBox("Format", {{QStringLiteral("EPUB"), QStringLiteral("epub")},
                                   {QStringLiteral("DOCX (Word)"), QStringLiteral("docx")},
                                   {QStringLiteral("ODT (LibreOffice)"), QStringLiteral("odt")},
                                   {QStringLiteral("PDF"), QStringLiteral("pdf")},
                                   {QStringLiteral("HTML"), QStringLiteral("html")},
                                   {QStringLiteral("Markdown"), QStringLiteral("md")}});
    m_layout = comboBox(
        "Layout",
        {{ULLocalizedString(QStringLiteral("Manuscrit normalisé")), QStringLiteral("manuscript")},
         {ULLocalizedString(QStringLiteral("Livre")), QStringLiteral("book")}});
    m_font = comboBox("Font", {{QStringLiteral("Times New Roman 12"), QStringLiteral("times")},
                               {QStringLiteral("Courier 12"), QStringLiteral("courier")}});
    m_paper = comboBox(
        "Paper", {{ULLocalizedString(QStringLiteral("Automatique")), QString()},
                  {QStringLiteral("A4"), QStringLiteral("a4")},
                  {QStringLiteral("A5"), QStringLiteral("a5")},
                  {ULLocalizedString(QStringLiteral("Lettre US")), QStringLiteral("letter")}});

    m_pages = new QListWidget;
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_pages->setDragDropMode(QAbstractItemView::InternalMove);
    m_pages->setDefaultDropAction(Qt::MoveAction);
    m_pages->setSelectionMode(QAbstractItemView::SingleSelection);
    ULExportSettings saved;
    for (const ULExportPage &page : ULExportOrder::currentOrder(notebook, &saved)) {
        auto *item = new QListWidgetItem(page.title, m_pages);
        item->setData(FileNameRole, page.fileName);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsDragEnabled);
        item->setCheckState(page.included ? Qt::Checked : Qt::Unchecked);
    }
    select(m_format, saved.format);
    select(m_layout, saved.layout);
    select(m_font, saved.font);
    select(m_paper, saved.paper);

    m_destination = new QLineEdit;
    m_destination->setObjectName(QStringLiteral("Destination"));
    QString folder = saved.destinationFolder;
    if (folder.isEmpty() || !ULFileSystem::isDirectory(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !ULFileSystem::isDirectory(folder))
        folder = QDir::homePath();
    m_destination->setText(folder + u'/' + QString(m_title).replace(u'/', u'-') + u'.' +
                           ULExportWriter::extensionOfFormat(format()));
    m_choose = new QPushButton(ULLocalizedString(QStringLiteral("Choisir…")));
    m_choose->setObjectName(QStringLiteral("Choose"));

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    m_progress->setVisible(false);
    m_export = new QPushButton(ULLocalizedString(QStringLiteral("Exporter")));
    m_export->setObjectName(QStringLiteral("Export"));
    m_export->setDefault(true);
    m_cancel = new QPushButton(ULLocalizedString(QStringLiteral("Annuler")));
    m_cancel->setObjectName(QStringLiteral("Cancel"));

    auto *form = new QFormLayout;
    form->addRow(ULLocalizedString(QStringLiteral("Format :")), m_format);
    form->addRow(ULLocalizedString(QStringLiteral("Mise en page :")), m_layout);
    form->addRow(ULLocalizedString(QStringLiteral("Police :")), m_font);
    form->addRow(ULLocalizedString(QStringLiteral("Papier :")), m_paper);
    auto *destination = new QHBoxLayout;
    destination->addWidget(m_destination, 1);
    destination->addWidget(m_choose);
    form->addRow(ULLocalizedString(QStringLiteral("Destination :")), destination);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_export);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(ULLocalizedString(QStringLiteral(
        "Pages du livre (cochez celles à exporter, glissez-les pour les ordonner) :"))));
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(520, 560);

    connect(m_format, &QComboBox::currentIndexChanged, this, &ULExportWindow::formatChanged);
    connect(m_layout, &QComboBox::currentIndexChanged, this, &ULExportWindow::formatChanged);
    connect(m_choose, &QPushButton::clicked, this, &ULExportWindow::chooseDestination);
    connect(m_export, &QPushButton::clicked, this, &ULExportWindow::exportBook);
    connect(m_cancel, &QPushButton::clicked, this, &ULExportWindow::reject);
    formatChanged();
}

QList<ULExportPage> ULExportWindow::pages() const
{
    QList<ULExportPage> list;
    for (int i = 0; i < m_pages->count(); ++i) {
        const QListWidgetItem *item = m_pages->item(i);
        list.append({item->data(FileNameRole).toString(), item->text(),
                     item->checkState() == Qt::Checked});
    }
    return list;
}

QString ULExportWindow::destination() const
{
    return m_destination->text().trimmed();
}

ULExportFormat ULExportWindow::format() const
{
    return ULExportWriter::formatNamed(m_format->currentData().toString())
        .value_or(ULExportFormat::Epub);
}

ULExportSettings ULExportWindow::settings() const
{
    ULExportSettings settings;
    settings.format = m_format->currentData().toString();
    settings.layout = m_layout->currentData().toString();
    settings.font = m_font->currentData().toString();
    settings.paper = m_paper->currentData().toString();
    settings.destinationFolder = ULFileSystem::directoryOf(destination());
    return settings;
}

ULExportOptions ULExportWindow::options() const
{
    ULExportOptions options;
    options.layout = m_layout->currentData().toString() == u"book"
                         ? ULExportOptions::Layout::Book
                         : ULExportOptions::Layout::Manuscript;
    options.font = m_font->currentData().toString() == u"courier" ? ULExportOptions::Font::Courier
                                                                  : ULExportOptions::Font::Times;
    const QString paper = m_paper->currentData().toString();
    options.paper = paper == u"a4"       ? ULExportOptions::Paper::A4
                    : paper == u"a5"     ? ULExportOptions::Paper::A5
                    : paper == u"letter" ? ULExportOptions::Paper::Letter
                                         : ULExportOptions::Paper::Automatic;
    return options;
}

void ULExportWindow::formatChanged()
{
    const ULExportFormat chosen = format();
    const bool pdf = chosen == ULExportFormat::Pdf;
    const bool manuscript = chosen == ULExportFormat::Docx || chosen == ULExportFormat::Odt ||
                            (pdf && m_layout->currentData().toString() == u"manuscript");
    m_layout->setEnabled(pdf && !m_running);
    m_font->setEnabled(manuscript && !m_running);
    m_paper->setEnabled((pdf || manuscript) && !m_running);
    // The destination follows the format's extension.
    QString path = destination();
    const QString extension = ULExportWriter::extensionOfFormat(chosen);
    const QString name = ULFileSystem::lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (!path.isEmpty()) {
        if (dot > 0)
            path.chop(name.size() - dot);
        m_destination->setText(path + u'.' + extension);
    }
}

void ULExportWindow::chooseDestination()
{
    ULPanels::SaveOptions panel;
    panel.title = windowTitle();
    panel.prompt = ULLocalizedString(QStringLiteral("Exporter"));
    panel.nameFieldValue = ULFileSystem::lastComponent(destination());
    panel.directory = ULFileSystem::directoryOf(destination());
    if (const std::optional<QString> chosen = ULPanels::runSavePanel(panel, this))
        m_destination->setText(*chosen);
    formatChanged();
}

void ULExportWindow::keepChoice() const
{
    // A choice that cannot be kept never stops the export.
    ULExportOrder::save(m_notebook, pages(), settings());
}

void ULExportWindow::setRunning(bool running)
{
    m_running = running;
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_format, m_pages, m_destination, m_choose, m_export})
        widget->setEnabled(!running);
    m_progress->setVisible(running);
    formatChanged();
}

bool ULExportWindow::exportBook()
{
    if (m_running)
        return false;
    const QString path = destination();
    keepChoice();
    m_cancelled = false;
    setRunning(true);
    m_progress->setRange(0, 0);
    ULError error;
    // Long books keep the window alive: the bar moves and Cancel is heard between chapters.
    const bool done =
        ULExporter::exportBook(m_notebook, ULExportOrder::includedPaths(m_notebook, pages()),
                               format(), options(), path, &error, [this](int step, int total) {
                                   m_progress->setRange(0, total);
                                   m_progress->setValue(step);
                                   QCoreApplication::processEvents();
                                   return !m_cancelled;
                               });
    setRunning(false);
    if (!done) {
        if (m_cancelled)
            return false;
        ULAlert alert;
        alert.style = ULAlert::Warning;
        alert.messageText = ULFormat(
            ULLocalizedString(QStringLiteral("Le livre n'a pas pu être exporté dans « %@ ».")),
            {ULFileSystem::readablePath(ULFileSystem::lastComponent(path))});
        alert.informativeText = error.description;
        alert.run(this);
        return false;
    }
    ULFileBrowser::showItem(path);
    accept();
    return true;
}

void ULExportWindow::reject()
{
    if (m_running) {
        m_cancelled = true;
        return;
    }
    keepChoice();
    QDialog::reject();
}
