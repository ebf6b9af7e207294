/*
 * Turns the writer's choices into one call to ULExporter and keeps the dialog responsive while it
 * runs. The constructor fills the controls from the notebook's metadata, its saved export settings
 * and the folder remembered on this computer. From then on the widgets hold the choice, and
 * pages(), settings(), options() and destination() read it from them when asked. exportBook()
 * checks the destination, keeps the choice, then exports with a callback that moves the bar and
 * processes events. m_running and m_cancelled tie that callback to reject(): during an export,
 * closing just sets a flag, which the callback reports at its next step.
 */
#include "ULExportWindow.h"

#include "ULAlert.h"
#include "ULExportFormats.h"
#include "ULFileBrowser.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULProject.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Keeps the page's file name on its row, apart from the title shown, so that pages() can tell
// which file a row stands for after the rows have been dragged.
constexpr int FileNameRole = Qt::UserRole + 1;

// The folder each notebook was last exported to, on this computer only: export.json travels
// with the notebook, and a received one must not choose where this writer's files go.
// Followed by a digest of the notebook's real path, so that two notebooks of the same title
// keep a folder each.
constexpr char ExportFolderKeyPrefix[] = "ExportFolders/";

QString exportFolderKey(const QString &notebook)
{
    QString real = ULFileSystem::resolvedPath(notebook);
    // A path that cannot be resolved still needs a key of its own, so the standardized path takes
    // its place.
    if (real.isEmpty())
        real = ULFileSystem::standardizedPath(notebook);
    // The hexadecimal digest is 40 characters long whatever the path, so no separator or accent of
    // the path enters the preference key.
    return QLatin1String(ExportFolderKeyPrefix) +
           QString::fromLatin1(
               QCryptographicHash::hash(ULFileSystem::encodedPath(real), QCryptographicHash::Sha1)
                   .toHex());
}

// A folder the export may be offered: an existing one, outside the notebook, and for a folder
// read from the notebook's own export.json, inside the writer's home.
bool usableFolder(const QString &folder, const QString &notebook, bool fromNotebook)
{
    // The test is made on an imagined file in the folder, since a file is what will be written
    // there: for the folder /home/a/Roman it asks about /home/a/Roman/x, which covers the
    // notebook's own folder as well as those below it.
    if (folder.isEmpty() || !ULFileSystem::isDirectory(folder) ||
        ULExporter::isInsideNotebook(folder + QStringLiteral("/x"), notebook))
        return false;
    // The limit to home does not apply to a folder kept in this computer's preferences: the writer
    // may have chosen an external disk.
    return !fromNotebook || ULFileSystem::resolvesInside(folder, QDir::homePath());
}

// The title is what the writer reads, the value is what select() looks for and settings() saves,
// so a saved choice does not depend on the language of the interface. The box has no parent until
// layOut() places it.
QComboBox *comboBox(const char *name, const QList<std::pair<QString, QString>> &items)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    for (const auto &[title, value] : items)
        box->addItem(title, value);
    return box;
}

// A value the box does not hold gives index -1 and changes nothing, so an unknown or missing
// setting leaves the first entry selected.
void select(QComboBox *box, const QString &value)
{
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// Where the book goes unless the writer says otherwise: the folder last chosen for this
// notebook, else the documents, else home.
QString startingFolder(const QString &notebook, const ULExportSettings &saved)
{
    // With nothing remembered the string is empty, which usableFolder() refuses, so a first export
    // goes on to the next candidates.
    QString folder = ULPreferences::value(exportFolderKey(notebook)).toString();
    if (!usableFolder(folder, notebook, false)) {
        folder = saved.destinationFolder; // kept there by an older version
        if (!usableFolder(folder, notebook, true))
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    // The documents folder is checked like the others, because the system may name one that does
    // not exist. Home is the last resort and is taken without a check.
    if (!usableFolder(folder, notebook, false))
        folder = QDir::homePath();
    return folder;
}

} // namespace

// The order matters: the controls are built, then given their saved values, then laid out, and
// connected last.
ULExportWindow::ULExportWindow(const QString &notebook, QWidget *parent)
    : QDialog(parent), m_notebook(notebook)
{
    setObjectName(QStringLiteral("ExportWindow"));
    setWindowTitle(ULLocalizedString(QStringLiteral("Exporter le livre")));
    const std::optional<ULFrontMatter::Fields> fields = ULProject::metadataOfNotebook(notebook);
    m_title = fields ? fields->value(QStringLiteral("titre")).trimmed() : QString();
    // A notebook without metadata, or with a blank title, is named after its folder. The title
    // also gives the proposed file name.
    if (m_title.isEmpty())
        m_title = ULFileSystem::lastComponent(notebook);

    buildChoices(fields);

    // This fills the page list as well as reading the settings, so it must run before layOut()
    // places the list.
    const ULExportSettings saved = loadPages();
    select(m_format, saved.format);
    select(m_layout, saved.layout);
    m_typography->setChecked(saved.typography);
    select(m_font, saved.font);
    select(m_paper, saved.paper);

    m_destination = new QLineEdit;
    m_destination->setObjectName(QStringLiteral("Destination"));
    const QString folder = startingFolder(notebook, saved);
    // A slash in the title would be read as a folder, so "Avant/Après" is proposed as
    // "Avant-Après". The replacement works on a copy and m_title keeps its slash. format() reads
    // the box, so the saved format must already be selected here.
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
    // Return exports, even once Cancel has had the focus (a cancelled export).
    m_cancel->setAutoDefault(false);
    m_choose->setAutoDefault(false);

    layOut();

    // The filter sees the list's keys before the list does, which would otherwise use the arrows
    // to change the selection.
    m_pages->installEventFilter(this);
    // Connected this late because formatChanged() writes to m_destination, which did not exist yet
    // when the saved format and layout were selected above. The layout is heard too, since whether
    // the font can be chosen depends on both.
    connect(m_format, &QComboBox::currentIndexChanged, this, &ULExportWindow::formatChanged);
    connect(m_layout, &QComboBox::currentIndexChanged, this, &ULExportWindow::formatChanged);
    connect(m_choose, &QPushButton::clicked, this, &ULExportWindow::chooseDestination);
    connect(m_export, &QPushButton::clicked, this, &ULExportWindow::exportBook);
    connect(m_cancel, &QPushButton::clicked, this, &ULExportWindow::reject);
    // The selections made above reached no slot, so the first enabled states are set by hand.
    formatChanged();
}

void ULExportWindow::buildChoices(const std::optional<ULFrontMatter::Fields> &fields)
{
    // French spacing for a French book; curly quotes and dashes in every language.
    const bool french =
        !fields || fields->value(QStringLiteral("langue")).trimmed().isEmpty() ||
        fields->value(QStringLiteral("langue")).trimmed().startsWith(QLatin1String("fr"));
    // The language changes the label alone: the box and the setting it saves are the same for
    // every book. A book without metadata or without a language counts as French.
    m_typography = new QCheckBox(
        french ? ULLocalizedString(QStringLiteral("Typographie française"))
               : ULLocalizedString(QStringLiteral("Typographie soignée (guillemets, tirets)")));
    m_typography->setObjectName(QStringLiteral("Typography"));
    QList<std::pair<QString, QString>> formats;
    // The names come from the same table that describes the formats, so an entry added there
    // appears here without a change to this window.
    for (const ULExportFormatInfo &info : ULExportFormats::all())
        formats.append({QString::fromUtf8(info.label), QLatin1String(info.name)});
    m_format = comboBox("Format", formats);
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
}

// One call to currentOrder() gives both the pages in their order and, through its second argument,
// the settings returned to the constructor.
ULExportSettings ULExportWindow::loadPages()
{
    m_pages = new QListWidget;
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_pages->setDragDropMode(QAbstractItemView::InternalMove);
    m_pages->setDefaultDropAction(Qt::MoveAction);
    m_pages->setSelectionMode(QAbstractItemView::SingleSelection);
    ULExportSettings saved;
    for (const ULExportPage &page : ULExportOrder::currentOrder(m_notebook, &saved)) {
        auto *item = new QListWidgetItem(page.title, m_pages);
        item->setData(FileNameRole, page.fileName);
        // ItemIsDropEnabled is left out on purpose: a dragged page then lands between two rows and
        // cannot be dropped onto another page.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsDragEnabled);
        item->setCheckState(page.included ? Qt::Checked : Qt::Unchecked);
    }
    return saved;
}

void ULExportWindow::layOut()
{
    auto *form = new QFormLayout;
    form->addRow(ULLocalizedString(QStringLiteral("Format :")), m_format);
    form->addRow(ULLocalizedString(QStringLiteral("Mise en page :")), m_layout);
    form->addRow(ULLocalizedString(QStringLiteral("Police :")), m_font);
    form->addRow(ULLocalizedString(QStringLiteral("Papier :")), m_paper);
    form->addRow(QString(), m_typography);
    auto *destination = new QHBoxLayout;
    destination->addWidget(m_destination, 1);
    destination->addWidget(m_choose);
    form->addRow(ULLocalizedString(QStringLiteral("Destination :")), destination);
    auto *buttons = new QHBoxLayout;
    // The bar is hidden outside an export, and the stretch after it then keeps the buttons on the
    // right.
    buttons->addWidget(m_progress, 1);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_export);
    // Installing the layout on the dialog gives it ownership of the controls, which were created
    // without a parent.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(ULLocalizedString(QStringLiteral(
        "Pages du livre (cochez celles à exporter, glissez-les ou Alt+↑ Alt+↓ pour les "
        "ordonner) :"))));
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(520, 560);
}

// The order of the rows is the order of the book. Unchecked pages are listed too, marked as not
// included, so that keepChoice() passes on their place along with the others.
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

// An unknown name falls back to EPUB, so callers have a valid format in every case.
ULExportFormat ULExportWindow::format() const
{
    return ULExportWriter::formatNamed(m_format->currentData().toString())
        .value_or(ULExportFormat::Epub);
}

// The choice as names, in the form that is saved. destinationFolder is not filled in: keepChoice()
// puts the folder in the preferences instead.
ULExportSettings ULExportWindow::settings() const
{
    ULExportSettings settings;
    settings.format = m_format->currentData().toString();
    settings.layout = m_layout->currentData().toString();
    settings.font = m_font->currentData().toString();
    settings.paper = m_paper->currentData().toString();
    settings.typography = m_typography->isChecked();
    return settings;
}

// The same controls as settings(), turned into the exporter's own types; a name that is not
// recognized takes the default given beside it.
ULExportOptions ULExportWindow::options() const
{
    ULExportOptions options;
    options.typography = m_typography->isChecked();
    options.layout = ULExportFormats::layoutNamed(m_layout->currentData().toString())
                         .value_or(ULExportOptions::Layout::Manuscript);
    options.font = ULExportFormats::fontNamed(m_font->currentData().toString())
                       .value_or(ULExportOptions::Font::Times);
    options.paper = ULExportFormats::paperNamed(m_paper->currentData().toString())
                        .value_or(ULExportOptions::Paper::Automatic);
    return options;
}

void ULExportWindow::formatChanged()
{
    const ULExportFormat chosen = format();
    const ULExportFormatInfo *info = ULExportFormats::find(chosen);
    const ULExportOptions::Layout layout = options().layout;
    // m_running is part of each test because setRunning() ends by calling this method: without it,
    // a running export would have these three boxes enabled again.
    m_layout->setEnabled(info && info->takes(ULExportTakes::Layout) && !m_running);
    m_font->setEnabled(info && info->takesFontIn(layout) && !m_running);
    m_paper->setEnabled(info && info->takes(ULExportTakes::Paper) && !m_running);
    // The destination follows the format's extension.
    QString path = destination();
    const QString extension = ULExportWriter::extensionOfFormat(chosen);
    const QString name = ULFileSystem::lastComponent(path);
    // The dot is sought in the last component, so one in a folder's name does not count. For
    // "Roman.epub" the dot is at 5 of 10 characters: 5 are cut and the new extension follows
    // "Roman". A name with no dot, or with one at its very start such as ".notes", is kept whole
    // and extended. An empty field stays empty.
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
    // The panel's filter reads as the kind of book written: "Livre EPUB", "Document Word".
    const ULExportFormatInfo *info = ULExportFormats::find(format());
    const QString extension = ULExportWriter::extensionOfFormat(format());
    panel.filterName = ULLocalizedString(QString::fromUtf8(info ? info->fileKind : "Livre"));
    panel.allowedExtensions = {extension};
    if (const std::optional<QString> chosen = ULPanels::runSavePanel(panel, this))
        m_destination->setText(*chosen);
    // Run whether a file was chosen or the panel cancelled; a name chosen without an extension
    // receives the format's here.
    formatChanged();
}

// Called once the destination is accepted and before the writing starts, so the choice is kept
// even when the export then fails or is cancelled.
void ULExportWindow::keepChoice() const
{
    // A choice that cannot be kept never stops the export.
    ULExportOrder::save(m_notebook, pages(), settings());
    ULPreferences::setValue(exportFolderKey(m_notebook), ULFileSystem::directoryOf(destination()));
}

bool ULExportWindow::movePage(int by)
{
    const int row = m_pages->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= m_pages->count())
        return false;
    // The row is taken out before it is put back, yet the target needs no correction: moving row 1
    // down, the old row 2 becomes row 1, and inserting at 2 lands just after it. Selecting the new
    // row lets the same key be pressed again to carry the page further. With nothing selected the
    // row is -1 and the check above refuses the move.
    QListWidgetItem *item = m_pages->takeItem(row);
    m_pages->insertItem(to, item);
    m_pages->setCurrentRow(to);
    return true;
}

bool ULExportWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard's way to drag a page: Alt+Up and Alt+Down move the selected one.
    if (watched == m_pages && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::AltModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            if (!movePage(key->key() == Qt::Key_Up ? -1 : 1))
                ULAlert::beep();
            // The key is consumed even when the page could not move, so the list does not change
            // its selection at either end.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ULExportWindow::setRunning(bool running)
{
    // Set before formatChanged(), which reads it. The layout, font and paper boxes are left to
    // that method, since their state depends on the format too, and Cancel is left out so that it
    // can still be clicked.
    m_running = running;
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_format, m_pages, m_destination, m_choose, m_export})
        widget->setEnabled(!running);
    m_progress->setVisible(running);
    formatChanged();
}

bool ULExportWindow::exportBook()
{
    // The progress callback processes events, so this slot could be called again while an export
    // is under way.
    if (m_running)
        return false;
    const QString path = destination();
    const QString name = ULFileSystem::readablePath(ULFileSystem::lastComponent(path));
    // Shows the failure and returns false, so that a caller can leave with its result in one
    // statement.
    const auto fail = [this, &name](const ULError &error) {
        ULAlert alert;
        alert.style = ULAlert::Warning;
        alert.messageText = ULFormat(
            ULLocalizedString(QStringLiteral("Le livre n'a pas pu être exporté dans « %@ ».")),
            {name});
        alert.informativeText = error.description;
        alert.run(this);
        return false;
    };
    if (ULExporter::isInsideNotebook(path, m_notebook))
        return fail(ULExporter::destinationInsideNotebookError(path));
    // A folder there is told by the write itself: there is nothing to replace.
    if (ULExporter::destinationExists(path) && !ULFileSystem::isDirectory(path)) {
        ULAlert alert;
        alert.style = ULAlert::Warning;
        alert.messageText =
            ULFormat(ULLocalizedString(QStringLiteral("Remplacer « %@ » ?")), {name});
        alert.informativeText = ULFormat(
            ULLocalizedString(QStringLiteral("Un fichier de ce nom existe déjà dans « %@ ». Le "
                                             "remplacer efface ce qu'il contient.")),
            {ULFileSystem::readablePath(
                ULFileSystem::lastComponent(ULFileSystem::directoryOf(path)))});
        alert.buttons = {ULLocalizedString(QStringLiteral("Remplacer")),
                         ULLocalizedString(QStringLiteral("Annuler"))};
        // Any answer but the first button keeps the existing file, and nothing has been saved or
        // started yet.
        if (alert.run(this) != ULAlert::FirstButton)
            return false;
    }
    keepChoice();
    m_cancelled = false;
    setRunning(true);
    // An empty range shows a busy bar until the first step brings the total.
    m_progress->setRange(0, 0);
    ULError error;
    QStringList warnings;
    // Long books keep the window alive: the bar moves and Cancel is heard between chapters.
    const bool done = ULExporter::exportBook(
        m_notebook, ULExportOrder::includedPaths(m_notebook, pages()), format(), options(), path,
        &error,
        [this](int step, int total) {
            // Clicks are delivered inside processEvents(), so a Cancel heard there has set
            // m_cancelled by the time the next line returns it; false asks the exporter to stop.
            m_progress->setRange(0, total);
            m_progress->setValue(step);
            QCoreApplication::processEvents();
            return !m_cancelled;
        },
        &warnings);
    setRunning(false);
    // Whatever had the focus (Cancel, clicked), Return exports again.
    m_export->setDefault(true);
    // Focus is given after setRunning(false), because a disabled button cannot take it.
    m_export->setFocus();
    // A cancelled export closes without an alert, as the writer asked for it; the window stays
    // open with its choices.
    if (!done)
        return m_cancelled ? false : fail(error);
    // Warnings come with a book that was written, so they inform and the export still counts as
    // done.
    if (!warnings.isEmpty()) {
        ULAlert alert;
        alert.style = ULAlert::Informational;
        alert.messageText = ULFormat(
            ULLocalizedString(QStringLiteral("Le livre a été exporté dans « %@ ».")), {name});
        alert.informativeText = warnings.join(u'\n');
        alert.run(this);
    }
    ULFileBrowser::showItem(path);
    accept();
    return true;
}

void ULExportWindow::reject()
{
    // Escape and the window's close button come through here as well as Cancel. Closing now would
    // dispose of a window that exportBook() is still using, so the request is noted and the window
    // stays; once the export has stopped, a second Cancel closes it.
    if (m_running) {
        m_cancelled = true;
        return;
    }
    // Cancel leaves the kept choice as it was: pages unchecked or moved here go unsaved.
    QDialog::reject();
}
