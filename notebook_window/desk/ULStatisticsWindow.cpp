/*
 * Holds the figures of one range of days and shows them in two charts, two summary sentences and a
 * table of sections and pages. The constructor builds and lays out the widgets without asking for
 * any figures; showing the window, changing the range while it is visible or an outside call to
 * refresh() brings them in from the provider. refresh() stores the result in m_statistics, and the
 * charts, summaries and table are filled from that one value, as is the CSV, so they agree. Theme
 * changes take a separate path: applyTheme() recolours the window and rebuilds the table from the
 * figures already held, without calling the provider.
 */
#include "ULStatisticsWindow.h"

#include "ULDeskStatistics.h"

#include "ULAlert.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPanels.h"
#include "ULProject.h"
#include "ULStatisticsChart.h"
#include "ULTheme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Names sit in column 0 and counts here; the header, alignment and row filling all rely on this
// index.
constexpr int WordsColumn = 1;

QLocale interfaceLocale()
{
    return QLocale(ULLocalization::localeIdentifier());
}

// Formats with the separators of the interface language rather than those of the system, so
// figures match the sentences around them.
QString numberText(qint64 value)
{
    return interfaceLocale().toString(qlonglong(value));
}

// The label has no parent yet: layOut() puts it in a layout of the window, which then owns it. The
// object name lets a label be found or styled apart from its text.
QLabel *heading(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(name));
    return label;
}

// The section a row of the table names, from its display name; -1 for a name of no section.
std::optional<ULSection> sectionNamed(const QString &name)
{
    // The match is on the displayed text, so it holds while the names in the statistics come from
    // the same language as displayNameForSection().
    for (const ULSection section : ULAllSections) {
        if (ULProject::displayNameForSection(section) == name)
            return section;
    }
    // A row whose name matches nothing stays in the table and simply gets no mark.
    return std::nullopt;
}

// Draws a dot 8 pixels wide centred in a 12 pixel square, leaving 2 pixels clear on each side. The
// colour is fixed in the pixmap at this moment, so a new theme needs new icons.
QIcon sectionMark(ULSection section)
{
    QPixmap pixmap(12, 12);
    // A new pixmap holds undefined pixels; without this fill the corners around the dot could show
    // noise.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ULTheme::colorForSection(section));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    return QIcon(pixmap);
}

} // namespace

// The order matters: setDays() needs both range buttons, layOut() needs all the widgets, and
// applyTheme() goes through the labels and charts. The provider is kept but not called here.
ULStatisticsWindow::ULStatisticsWindow(const QString &notebookTitle, Provider provider,
                                       QWidget *parent)
    : QDialog(parent), m_notebookTitle(notebookTitle), m_provider(std::move(provider))
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    setWindowTitle(ULLocalizedString("Statistiques"));

    m_short = new QPushButton(ULLocalizedString("30 jours"));
    m_short->setObjectName(QStringLiteral("ShortRange"));
    m_long = new QPushButton(ULLocalizedString("90 jours"));
    m_long->setObjectName(QStringLiteral("LongRange"));
    // Two buttons rather than an exclusive group, so that Tab reaches each of them; setDays()
    // keeps one of them checked.
    for (QPushButton *button : {m_short, m_long}) {
        button->setCheckable(true);
        // In a dialog an auto-default button takes over Enter when it has the focus. Turning this
        // off here and on the export button leaves Enter to the Close button, the declared
        // default.
        button->setAutoDefault(false);
    }
    // m_days already starts at ShortRange, so this call only checks the button and makes it bold,
    // then returns before any refresh.
    setDays(ShortRange);

    buildCharts();
    buildParts();

    m_export = new QPushButton(ULLocalizedString("Exporter en CSV…"));
    m_export->setObjectName(QStringLiteral("ExportCsv"));
    m_export->setAutoDefault(false);
    m_close = new QPushButton(ULLocalizedString("Fermer"));
    m_close->setObjectName(QStringLiteral("Close"));
    m_close->setDefault(true);

    layOut();

    connect(m_short, &QPushButton::clicked, this, [this] { setDays(ShortRange); });
    connect(m_long, &QPushButton::clicked, this, [this] { setDays(LongRange); });
    connect(m_export, &QPushButton::clicked, this, [this] { (void)exportCsv(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    // A window with a palette of its own is not told when the application's palette changes:
    // the theme says so itself.
    ULTheme::whenChanged(this, [this] { applyTheme(); });
    applyTheme();
}

void ULStatisticsWindow::buildCharts()
{
    m_wordsTitle = heading("WordsPerDayTitle");
    m_wordsTitle->setText(ULLocalizedString("Mots écrits par jour"));
    m_wordsSummary = heading("WordsPerDaySummary");
    m_wordsChart = new ULStatisticsChart(ULStatisticsChart::Kind::WordsPerDay);
    m_totalTitle = heading("BookTotalTitle");
    m_totalTitle->setText(ULLocalizedString("Total du livre"));
    m_bookSummary = heading("BookTotalSummary");
    m_totalChart = new ULStatisticsChart(ULStatisticsChart::Kind::BookTotal);
    // The charts are painted and hold no text widgets, so a screen reader is given their titles as
    // names.
    m_wordsChart->setAccessibleName(m_wordsTitle->text());
    m_totalChart->setAccessibleName(m_totalTitle->text());
}

void ULStatisticsWindow::buildParts()
{
    m_partsTitle = heading("PartsTitle");
    m_partsTitle->setText(ULLocalizedString("Mots par section et par page"));
    m_parts = new QTreeWidget;
    m_parts->setObjectName(QStringLiteral("Parts"));
    m_parts->setColumnCount(2);
    m_parts->setHeaderLabels({ULLocalizedString("Section ou page"), ULLocalizedString("Mots")});
    // Rows have no arrows and cannot be folded by the reader, which is why fillParts() must expand
    // the tree itself after each rebuild.
    m_parts->setRootIsDecorated(false);
    m_parts->setItemsExpandable(false);
    m_parts->setUniformRowHeights(true);
    m_parts->setSelectionMode(QAbstractItemView::SingleSelection);
    m_parts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // By default the last column takes the spare width; with that off, the names stretch and the
    // counts stay as narrow as their text.
    m_parts->header()->setStretchLastSection(false);
    m_parts->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_parts->header()->setSectionResizeMode(WordsColumn, QHeaderView::ResizeToContents);
    m_parts->headerItem()->setTextAlignment(WordsColumn, Qt::AlignRight | Qt::AlignVCenter);
    m_partsTitle->setBuddy(m_parts);
}

void ULStatisticsWindow::layOut()
{
    auto *range = new QHBoxLayout;
    range->setSpacing(0);
    range->addWidget(m_short);
    range->addWidget(m_long);
    range->addStretch();

    auto *charts = new QVBoxLayout;
    charts->addWidget(m_wordsTitle);
    charts->addWidget(m_wordsSummary);
    // The stretch factors share spare height 3 to 2 between the daily bars and the book line; the
    // body below shares width 3 to 2 between charts and table.
    charts->addWidget(m_wordsChart, 3);
    charts->addSpacing(8);
    charts->addWidget(m_totalTitle);
    charts->addWidget(m_bookSummary);
    charts->addWidget(m_totalChart, 2);

    auto *parts = new QVBoxLayout;
    parts->addWidget(m_partsTitle);
    parts->addWidget(m_parts, 1);

    auto *body = new QHBoxLayout;
    body->addLayout(charts, 3);
    body->addSpacing(12);
    body->addLayout(parts, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);

    // Passing the window installs the layout, and adding the nested ones makes their widgets
    // children of the window. setTabOrder() needs both of its widgets in the same window, so the
    // calls for it come after.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    setTabOrder(m_short, m_long);
    setTabOrder(m_long, m_parts);
    setTabOrder(m_parts, m_export);
    setTabOrder(m_export, m_close);
    resize(980, 620);
}

// Anything but LongRange gives the short button, so a caller with an arbitrary number must round
// it first, as setDays() does.
QPushButton *ULStatisticsWindow::rangeButton(int days) const
{
    return days == LongRange ? m_long : m_short;
}

void ULStatisticsWindow::setDays(int days)
{
    // The midpoint of 30 and 90 is 60, and the comparison is strict: 60 gives 30 days, 61 gives
    // 90.
    const int chosen = days > (ShortRange + LongRange) / 2 ? LongRange : ShortRange;
    // Runs even when the range stays the same: clicking a checked button unchecks it, and this
    // loop checks it again before the early return below.
    for (QPushButton *button : {m_short, m_long}) {
        const bool checked = button == rangeButton(chosen);
        button->setChecked(checked);
        // The range shown reads at a glance in either theme, not only by the button's shade.
        QFont font = button->font();
        font.setBold(checked);
        button->setFont(font);
    }
    if (chosen == m_days)
        return;
    m_days = chosen;
    // A window not yet shown asks when it is.
    if (isVisible())
        refresh();
}

// Replaces the figures before anything is redrawn, since fillSummaries() and fillParts() read
// m_statistics directly. An empty provider gives default statistics instead of a failed call. The
// signal comes last, when all the views hold the new figures.
void ULStatisticsWindow::refresh()
{
    m_statistics = m_provider ? m_provider(m_days) : ULWritingStatistics();
    m_wordsChart->setStatistics(m_statistics);
    m_totalChart->setStatistics(m_statistics);
    fillSummaries();
    fillParts();
    emit refreshed();
}

// Builds both sentences from m_statistics alone. A day's count can be negative when more was cut
// than added, so the sum and the average can be negative too.
void ULStatisticsWindow::fillSummaries()
{
    qint64 written = 0;
    int goalDays = 0;
    const qint64 dailyGoal = m_statistics.goals.dailyWords;
    for (const ULDayCount &day : std::as_const(m_statistics.days)) {
        written += day.wordsWritten;
        // Without the first test, a goal of 0 would count as met on each day that has no negative
        // count.
        if (dailyGoal > 0 && day.wordsWritten >= dailyGoal)
            ++goalDays;
    }
    const qsizetype count = m_statistics.days.size();
    // Days without writing count in the divisor. llround() goes to the nearest whole number,
    // halves away from zero: 45 words over 30 days is 1.5 and shows 2, while 100 over 30 shows 3.
    // An empty list gives 0 rather than a division by zero.
    const qint64 average = count > 0 ? qint64(std::llround(double(written) / double(count))) : 0;
    // The plural rule takes an unsigned number, and -1 converted directly would become a huge one;
    // the absolute value makes -1 agree like 1. The number shown keeps its sign.
    QString words = ULFormat(ULLocalization::isPlural(quint64(qAbs(written)))
                                 ? ULLocalizedString("%@ mots écrits en %@ jours, %@ par jour "
                                                     "en moyenne.")
                                 : ULLocalizedString("%@ mot écrit en %@ jours, %@ par jour en "
                                                     "moyenne."),
                             {numberText(written), numberText(count), numberText(average)});
    if (dailyGoal > 0)
        words += u' ' + ULFormat(ULLocalizedString("Objectif de %@ mots par jour : atteint "
                                                   "%@ / %@ jours."),
                                 {numberText(dailyGoal), numberText(goalDays), numberText(count)});
    m_wordsSummary->setText(words);

    const qint64 total = m_statistics.bookWords;
    // A negative total is treated as 0 for choosing the plural, for the same reason, but is
    // printed as it is.
    QString book = ULFormat(ULLocalization::isPlural(quint64(qMax<qint64>(0, total)))
                                ? ULLocalizedString("%@ mots dans le livre.")
                                : ULLocalizedString("%@ mot dans le livre."),
                            {numberText(total)});
    const ULWritingGoals &goals = m_statistics.goals;
    // The date is mentioned only along with a word goal; a date set without one adds nothing to
    // the sentence.
    if (goals.bookWords > 0) {
        const QString goal =
            goals.bookDate.isValid()
                ? ULFormat(ULLocalizedString("Objectif : %@ mots pour le %@."),
                           {numberText(goals.bookWords),
                            interfaceLocale().toString(goals.bookDate, QLocale::LongFormat)})
                : ULFormat(ULLocalizedString("Objectif : %@ mots."),
                           {numberText(goals.bookWords)});
        book += u' ' + goal;
    }
    m_bookSummary->setText(book);
}

// Rebuilds the table from m_statistics. Since clear() deletes the items, the current row is
// remembered as its path of names, for example section then page, and looked up again among the
// new rows.
void ULStatisticsWindow::fillParts()
{
    // The reader keeps their place and their row when the same rows come back.
    const int scrolled = m_parts->verticalScrollBar()->value();
    QStringList selected;
    for (const QTreeWidgetItem *item = m_parts->currentItem(); item; item = item->parent())
        selected.prepend(item->text(0));
    m_parts->clear();
    QFont bold = m_parts->font();
    bold.setBold(true);
    // Pages go under the row of their section, made without a count for a page whose
    // section has none.
    QHash<QString, QTreeWidgetItem *> sections;
    const auto sectionItem = [&](const QString &name) {
        // This is a reference into the hash: a first request for a name inserts a null pointer,
        // and the assignment below stores the new row in its place. Later requests for the name
        // return that row, so a section appears once, where it was first met.
        QTreeWidgetItem *&item = sections[name];
        if (!item) {
            item = new QTreeWidgetItem(m_parts, {name, QString()});
            item->setFont(0, bold);
            item->setFont(WordsColumn, bold);
            item->setTextAlignment(WordsColumn, Qt::AlignRight | Qt::AlignVCenter);
            if (const std::optional<ULSection> known = sectionNamed(name))
                item->setIcon(0, sectionMark(*known));
        }
        return item;
    };
    for (const ULPartCount &part : std::as_const(m_statistics.parts)) {
        // An entry with an empty page carries the section's own count. If it comes after some of
        // its pages, it fills the row they already created.
        QTreeWidgetItem *section = sectionItem(part.section);
        QTreeWidgetItem *item = section;
        if (!part.page.isEmpty()) {
            item = new QTreeWidgetItem(section, {part.page});
            item->setTextAlignment(WordsColumn, Qt::AlignRight | Qt::AlignVCenter);
        }
        item->setText(WordsColumn, numberText(part.words));
        // The raw number is kept beside the text, which has separators and is not fit for
        // arithmetic.
        item->setData(WordsColumn, Qt::UserRole, part.words);
    }
    m_parts->expandAll();
    if (!selected.isEmpty()) {
        // A section that is gone gives null, which skips the loop and leaves no row restored.
        // Below it, the first child with the same name is taken, so of two pages with one title
        // the upper one becomes current.
        QTreeWidgetItem *item = sections.value(selected.first());
        for (qsizetype level = 1; item && level < selected.size(); ++level) {
            QTreeWidgetItem *child = nullptr;
            for (int i = 0; i < item->childCount() && !child; ++i) {
                if (item->child(i)->text(0) == selected.at(level))
                    child = item->child(i);
            }
            item = child;
        }
        if (item)
            m_parts->setCurrentItem(item);
    }
    // Done last because making a row current can scroll the table to it.
    m_parts->verticalScrollBar()->setValue(scrolled);
}

// Can run at any time after the widgets are built. The flag is up for the whole pass, so that a
// style or palette event caused by the changes made here does not make changeEvent() start
// another.
void ULStatisticsWindow::applyTheme()
{
    // Colours are asked for each time: the theme may have changed since the window was built.
    m_applyingTheme = true;
    // The whole window on the notebook's paper and ink, whatever the desktop's colours, so that
    // the charts, the table and the labels read alike in either theme of the notebook.
    const QColor paper = ULTheme::paperColor();
    const QColor ink = ULTheme::inkColor();
    const QColor faint = ULTheme::faintInkColor();
    // From the application's palette of now, for the roles not set here.
    QPalette colours = QApplication::palette(this);
    const QColor ground = ULTheme::blended(paper, ink, 0.05);
    // Disabled is left out of the loop: just its three text roles are set further down, and its
    // other roles keep the application's colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Window, ground);
        colours.setColor(group, QPalette::WindowText, ink);
        colours.setColor(group, QPalette::Base, paper);
        colours.setColor(group, QPalette::AlternateBase, ULTheme::blended(paper, ink, 0.03));
        colours.setColor(group, QPalette::Text, ink);
        colours.setColor(group, QPalette::Button, ULTheme::blended(paper, ink, 0.09));
        colours.setColor(group, QPalette::ButtonText, ink);
        colours.setColor(group, QPalette::ToolTipBase, paper);
        colours.setColor(group, QPalette::ToolTipText, ink);
    }
    colours.setColor(QPalette::Disabled, QPalette::WindowText, faint);
    colours.setColor(QPalette::Disabled, QPalette::Text, faint);
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, faint);
    setPalette(colours);
    QFont title = ULTheme::systemFont(13, true);
    for (QLabel *label : {m_wordsTitle, m_totalTitle, m_partsTitle})
        label->setFont(title);
    for (QLabel *label : {m_wordsSummary, m_bookSummary}) {
        // Read after the window's palette is set, so the label starts from the notebook's colours
        // and changes only its text to the faint ink.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, faint);
        label->setPalette(palette);
        label->setWordWrap(true);
    }
    m_wordsChart->update();
    m_totalChart->update();
    // The section dots are pixmaps painted in the old colours, so the rows are made again. During
    // construction there are no parts yet and nothing to rebuild.
    if (!m_statistics.parts.isEmpty())
        fillParts();
    m_applyingTheme = false;
}

QByteArray ULStatisticsWindow::csvOfStatistics(const ULWritingStatistics &statistics)
{
    return ULWritingStatisticsCsv(statistics);
}

// Writes the figures held in m_statistics without asking the provider again. False means either
// that the panel was cancelled or that the writing failed; only the failure shows an alert.
bool ULStatisticsWindow::exportCsv()
{
    // The system may give no documents folder, or a path where none exists; the panel then opens
    // in the home folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !ULFileSystem::isDirectory(folder))
        folder = QDir::homePath();
    ULPanels::SaveOptions panel;
    panel.title = ULLocalizedString("Exporter les statistiques");
    panel.prompt = ULLocalizedString("Exporter");
    QString name = m_notebookTitle.trimmed();
    // A slash would be read as a folder separator: a notebook called "Tome 1/2" is offered as
    // "Tome 1-2 - statistiques.csv". A title of spaces alone is empty once trimmed and gives the
    // plain name.
    name.replace(u'/', u'-');
    panel.nameFieldValue = name.isEmpty()
                               ? ULLocalizedString("statistiques.csv")
                               : ULFormat(ULLocalizedString("%@ - statistiques.csv"), {name});
    panel.directory = folder;
    panel.filterName = ULLocalizedString("Tableau CSV");
    panel.allowedExtensions = {QStringLiteral("csv")};
    const std::optional<QString> chosen = ULPanels::runSavePanel(panel, this);
    if (!chosen || chosen->isEmpty())
        return false;
    ULError error;
    if (!ULFileSystem::writeFileAtomically(*chosen, csvOfStatistics(m_statistics), &error)) {
        ULAlert alert;
        alert.style = ULAlert::Warning;
        alert.messageText = ULFormat(
            ULLocalizedString("Les statistiques n'ont pas pu être exportées dans « %@ »."),
            {ULFileSystem::readablePath(ULFileSystem::lastComponent(*chosen))});
        alert.informativeText = error.description;
        alert.run(this);
        return false;
    }
    return true;
}

// This is where the first figures arrive, and where a range chosen while the window was hidden
// takes effect, since setDays() only stored it.
void ULStatisticsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refresh();
}

void ULStatisticsWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    const QEvent::Type type = event->type();
    // The window's own setPalette() sends PaletteChange, which is not among these types; they
    // report changes coming from the application, the style or the desktop.
    if (!m_applyingTheme && (type == QEvent::ApplicationPaletteChange ||
                             type == QEvent::StyleChange || type == QEvent::ThemeChange))
        applyTheme();
}

// Made anew for each request, so the check marks follow m_days and the texts follow the buttons.
// The menu deletes itself on closing, so a caller must not keep the pointer after that.
QMenu *ULStatisticsWindow::buildContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int days : {ShortRange, LongRange}) {
        QAction *action = menu->addAction(rangeButton(days)->text());
        action->setCheckable(true);
        action->setChecked(days == m_days);
        connect(action, &QAction::triggered, this, [this, days] { setDays(days); });
    }
    menu->addSeparator();
    connect(menu->addAction(m_export->text()), &QAction::triggered, this,
            [this] { (void)exportCsv(); });
    return menu;
}

void ULStatisticsWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once while the menu stays open, so the menu cannot be a local object; its
    // parent and its delete-on-close attribute look after its lifetime.
    buildContextMenu()->popup(event->globalPos());
    event->accept();
}
