/*
 * Builds and runs a fixed-size window of settings that hold for the whole application. Values
 * travel two ways: updateControls reads what is stored into the widgets, and the change, choose
 * and default slots write the writer's choice back through ULPreferences, ULTheme, ULPreviewEngine
 * and ULLocalization. The four add methods create the widgets that the tab order and
 * updateControls then use without a null check, so they must all run first. The controller owns
 * the window, and the window owns the widgets, which the controller keeps as plain pointers.
 */
#include "ULPreferencesWindowController.h"

#include "ULMenuAction.h"

#include "ULAlert.h"
#include "ULBackup.h"
#include "ULFileSystem.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULPreviewEngine.h"
#include "ULTheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// A wheel turned over a pop-up the writer has not chosen, on its way down the window, scrolls
// nothing here and must not change a setting that applies to every window at once.
class WheelOnlyWhenFocused : public QObject
{
public:
    using QObject::QObject;

protected:
    // Swallows a wheel event only when the watched widget lacks the focus; every other event goes
    // on to the pop-up, including the wheel once the pop-up has been clicked or reached with Tab.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
            !static_cast<QWidget *>(watched)->hasFocus()) {
            // Returning true alone keeps the pop-up from seeing the event; marking it ignored as
            // well tells Qt that nobody used it, so it can still be offered to the parent widget.
            event->ignore();
            return true;
        }
        return false;
    }
};

// The labels of the rows end at x 210 (20 + 190) and the controls start at 214. A pop-up then ends
// at 454 and a note at 460, both inside this width; a wider row would be cut off, since the
// content cannot grow.
constexpr int ContentWidth = 480;
// The writing's row on top, the backups' three rows under it, above the appearance's.
constexpr int ContentHeight = 390;
// One width for every pop-up, so that the rows line up; each note stands right under its row.
constexpr int PopUpWidth = 240;

// The contrast of two colours as the accessibility guidelines measure it, from 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each channel is first turned from its sRGB value into linear light, then
    // weighted by how bright the eye finds it. The weights add up to 1, so black gives 0 and white
    // gives 1.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger over the smaller makes the order of the two colours irrelevant, and the
    // 0.05 keeps the divisor above zero. Black and white give 1.05 / 0.05 = 21; two equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A secondary text colour, paler than the text, that still reads at 4.5:1 on the background.
QColor secondaryTextColor(const QColor &text, const QColor &background)
{
    // Starts at 55% text and 45% background and adds 5% of text until the mix reads well enough,
    // so the palest acceptable step wins. Black on white stops at the first step: a 45% grey has a
    // luminance near 0.17, hence a contrast of about 4.7.
    for (double share = 0.55; share < 1.0; share += 0.05) {
        const QColor mixed =
            QColor::fromRgbF(float(text.redF() * share + background.redF() * (1 - share)),
                             float(text.greenF() * share + background.greenF() * (1 - share)),
                             float(text.blueF() * share + background.blueF() * (1 - share)));
        // Asks for slightly more than the promised 4.5, which leaves room for the rounding of the
        // channels when the colour is painted.
        if (contrast(mixed, background) >= 4.6)
            return mixed;
    }
    // Reached when no mix is readable, as with a palette whose own text is already weak on its
    // background: the text colour itself is then the best there is.
    return text;
}

// The application's font, 1.5 points smaller: 10 becomes 8.5. A font sized in pixels reports a
// point size of -1, and subtracting from that would ask for a negative size, so 8.5 stands in for
// it.
QFont smallSystemFont(bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() - 1.5 : 8.5);
    font.setBold(bold);
    return font;
}

} // namespace

// The order matters: the content widget comes first because it is the parent of every row, then
// the rows, then the tab order, and updateControls last because it touches controls from all the
// add methods.
ULPreferencesWindowController::ULPreferencesWindowController(QObject *parent) : QObject(parent)
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    m_window = window;
    window->setProperty(ULWindowListRankProperty, 2);
    // Closing must leave the widgets alive, since showWindow brings the same window back and the
    // accessors keep handing out the same pointers.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(ULLocalizedString(QStringLiteral("Préférences")));
    // A plain pointer that owns nothing; it stays good for as long as the window exists, because
    // the destructor below takes the window down with the controller.
    window->setProperty("ulController", QVariant::fromValue<QObject *>(this));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to the size of its content, so it cannot be resized and the rows can be
    // placed at fixed positions.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_content = new QWidget(window);
    m_content->setFixedSize(ContentWidth, ContentHeight);
    layout->addWidget(m_content);

    // Frames are given from the bottom left of the content, as the layout was drawn.
    addPopUps(window);
    addNotes();
    addBackupControls();
    addWritingControls();

    // The keyboard goes down the window as it reads: writing, backups, appearance, engine,
    // language.
    QWidget::setTabOrder(m_typingTypography, m_chooseBackupFolder);
    QWidget::setTabOrder(m_chooseBackupFolder, m_defaultBackupFolder);
    QWidget::setTabOrder(m_defaultBackupFolder, m_appearancePopUp);
    QWidget::setTabOrder(m_appearancePopUp, m_enginePopUp);
    QWidget::setTabOrder(m_enginePopUp, m_languagePopUp);

    // A small window of one setting has no menu bar: it closes with the usual keys.
    for (const QKeySequence &key :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(key, window), &QShortcut::activated, window, &QWidget::close);

    // Centres by the content's size, as the window has not been shown yet and has no final frame
    // to measure. With no screen, the placement is left to the system.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(ContentWidth / 2, ContentHeight / 2));
    }
    updateControls();
}

// Each item carries a stored name or language code as its data beside the translated title. The
// slots read that data and updateControls searches it, so titles can be reworded or translated
// freely, while the data must match what the settings classes return.
void ULPreferencesWindowController::addPopUps(QWidget *window)
{
    QLabel *label = labelWithFrame(20, 105, 190, 20);
    label->setText(ULLocalizedString(QStringLiteral("Langue de l'interface :")));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_languagePopUp = new QComboBox(m_content);
    m_languagePopUp->setGeometry(214, ContentHeight - 102 - 26, PopUpWidth, 26);
    for (const QString &code : ULLocalization::availableLanguages())
        m_languagePopUp->addItem(ULLocalization::nameOfLanguage(code), code);
    label->setBuddy(m_languagePopUp);
    // The signal activated comes only from the user's choice, not from setCurrentIndex, so
    // updateControls can move the selection without calling the slot and writing the setting
    // again. The other two pop-ups rely on the same thing.
    connect(m_languagePopUp, &QComboBox::activated, this,
            &ULPreferencesWindowController::changeLanguage);

    QLabel *appearanceLabel = labelWithFrame(20, 225, 190, 20);
    appearanceLabel->setText(ULLocalizedString(QStringLiteral("Apparence :")));
    appearanceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_appearancePopUp = new QComboBox(m_content);
    m_appearancePopUp->setGeometry(214, ContentHeight - 222 - 26, PopUpWidth, 26);
    m_appearancePopUp->addItem(ULLocalizedString(QStringLiteral("Clair")),
                               ULTheme::nameOfChoice(ULTheme::Choice::Light));
    m_appearancePopUp->addItem(ULLocalizedString(QStringLiteral("Sombre")),
                               ULTheme::nameOfChoice(ULTheme::Choice::Dark));
    m_appearancePopUp->addItem(ULLocalizedString(QStringLiteral("Comme le système")),
                               ULTheme::nameOfChoice(ULTheme::Choice::System));
    appearanceLabel->setBuddy(m_appearancePopUp);
    connect(m_appearancePopUp, &QComboBox::activated, this,
            &ULPreferencesWindowController::changeAppearance);

    QLabel *engineLabel = labelWithFrame(20, 183, 190, 20);
    engineLabel->setText(ULLocalizedString(QStringLiteral("Moteur de l'aperçu :")));
    engineLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_enginePopUp = new QComboBox(m_content);
    m_enginePopUp->setGeometry(214, ContentHeight - 180 - 26, PopUpWidth, 26);
    // The light engine must stay first and the web engine second: updateControls enables or
    // disables the web row by its index, 1.
    m_enginePopUp->addItem(ULLocalizedString(QStringLiteral("Léger (recommandé)")),
                           ULPreviewEngine::name(ULPreviewEngine::Kind::Light));
    m_enginePopUp->addItem(ULLocalizedString(QStringLiteral("Navigateur web")),
                           ULPreviewEngine::name(ULPreviewEngine::Kind::Web));
    engineLabel->setBuddy(m_enginePopUp);
    connect(m_enginePopUp, &QComboBox::activated, this,
            &ULPreferencesWindowController::changeEngine);
    // One filter serves the three pop-ups; as a child of the window it lives as long as they do.
    auto *wheelFilter = new WheelOnlyWhenFocused(window);
    for (QComboBox *popUp : {m_languagePopUp, m_appearancePopUp, m_enginePopUp}) {
        // A click or Tab gives the focus; a wheel turn alone does not.
        popUp->setFocusPolicy(Qt::StrongFocus);
        popUp->installEventFilter(wheelFilter);
    }
}

void ULPreferencesWindowController::addNotes()
{
    m_engineNote = labelWithFrame(20, 140, 440, 34);
    m_engineNote->setText(ULLocalizedString(QStringLiteral(
        "Le navigateur web prend plusieurs fois plus de mémoire (des centaines de Mo) et ralentit "
        "la frappe sur un ordinateur ancien. Le choix s'applique au prochain lancement.")));
    m_engineNote->setFont(smallSystemFont(false));
    m_engineNote->setWordWrap(true);
    m_engineNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_engineNote->setObjectName(QStringLiteral("engineNote"));

    QLabel *note = labelWithFrame(20, 62, 440, 34);
    note->setText(ULLocalizedString(QStringLiteral(
        "Les dossiers d'un carnet (Livre, Personnages, Lieux…) gardent leur nom quelle que soit "
        "la langue, pour que tous les carnets restent compatibles.")));
    note->setFont(smallSystemFont(false));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setObjectName(QStringLiteral("preferencesNote"));
    // Paler than the text on the window's colour, whichever palette the appearance gives the
    // application (the window itself takes it a moment later).
    // The engine's note the same: a disabled label's grey read at 1.6:1.
    const auto colourNote = [note, engineNote = m_engineNote] {
        QPalette notePalette = QApplication::palette();
        notePalette.setColor(QPalette::WindowText,
                             secondaryTextColor(notePalette.color(QPalette::WindowText),
                                                notePalette.color(QPalette::Window)));
        note->setPalette(notePalette);
        engineNote->setPalette(notePalette);
    };
    // Colours the notes for the present palette; the registration after it takes care of later
    // changes of appearance.
    colourNote();
    ULTheme::whenChanged(note, colourNote);

    // Left empty here: updateControls fills it only while the chosen language differs from the
    // running one.
    m_pendingLabel = labelWithFrame(20, 18, 440, 34);
    m_pendingLabel->setFont(smallSystemFont(true));
    m_pendingLabel->setWordWrap(true);
    m_pendingLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ULPreferencesWindowController::addBackupControls()
{
    QLabel *backupLabel = labelWithFrame(20, 326, 190, 20);
    backupLabel->setText(ULLocalizedString(QStringLiteral("Sauvegardes :")));
    backupLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This label and the one for the last backup get no text here; updateControls writes both. The
    // width of 246 counts, as the folder's path is shortened to fit it.
    m_backupFolderLabel = labelWithFrame(214, 326, 246, 20);
    m_chooseBackupFolder =
        new QPushButton(ULLocalizedString(QStringLiteral("Choisir…")), m_content);
    m_chooseBackupFolder->setGeometry(214, ContentHeight - 294 - 26, 110, 26);
    backupLabel->setBuddy(m_chooseBackupFolder);
    m_defaultBackupFolder =
        new QPushButton(ULLocalizedString(QStringLiteral("Par défaut")), m_content);
    m_defaultBackupFolder->setGeometry(330, ContentHeight - 294 - 26, 110, 26);
    connect(m_chooseBackupFolder, &QPushButton::clicked, this,
            &ULPreferencesWindowController::chooseBackupFolder);
    connect(m_defaultBackupFolder, &QPushButton::clicked, this,
            &ULPreferencesWindowController::useDefaultBackupFolder);
    QLabel *lastLabel = labelWithFrame(20, 264, 190, 20);
    lastLabel->setText(ULLocalizedString(QStringLiteral("Dernière sauvegarde :")));
    lastLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lastBackupLabel = labelWithFrame(214, 264, 246, 20);
}

void ULPreferencesWindowController::addWritingControls()
{
    QLabel *writingLabel = labelWithFrame(20, 358, 190, 20);
    writingLabel->setText(ULLocalizedString(QStringLiteral("Écriture :")));
    writingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_typingTypography = new QCheckBox(
        ULLocalizedString(QStringLiteral("Typographie pendant la frappe")), m_content);
    m_typingTypography->setGeometry(214, ContentHeight - 358 - 20, 246, 20);
    m_typingTypography->setToolTip(ULLocalizedString(QStringLiteral(
        "Espaces insécables, apostrophes courbes, points de suspension et tirets à mesure que "
        "vous tapez ; Ctrl+Z rend le texte tel que tapé.")));
    writingLabel->setBuddy(m_typingTypography);
    // Unlike activated on the pop-ups, toggled also fires when the code sets the box, which is why
    // updateControls blocks its signals.
    connect(m_typingTypography, &QCheckBox::toggled, this,
            &ULPreferencesWindowController::changeTypingTypography);
}

ULPreferencesWindowController::~ULPreferencesWindowController()
{
    // The window has no parent, so nothing else is bound to free it. The guarded pointer turns
    // null if the window has already gone, and deleting null does nothing.
    delete m_window;
}

// Turns a distance from the bottom into Qt's distance from the top: y 105 with height 20 gives 390
// - 105 - 20 = 265. Raising ContentHeight therefore opens space at the top and keeps every row at
// the same distance from the bottom. The pop-ups, buttons and check box repeat this sum by hand
// and must keep to it.
QLabel *ULPreferencesWindowController::labelWithFrame(int x, int y, int width, int height)
{
    auto *label = new QLabel(m_content);
    label->setGeometry(x, ContentHeight - y - height, width, height);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false);
    label->setFrameShape(QFrame::NoFrame);
    return label;
}

void ULPreferencesWindowController::showWindow()
{
    // Stored values may have changed while the window was hidden, for instance by a new backup, so
    // they are read again at each showing.
    updateControls();
    m_window->show();
    // Showing a window that is already visible does nothing, so raising and activating are what
    // bring it back from behind the others.
    m_window->raise();
    m_window->activateWindow();
}

// Only reads the settings and never stores any, so it can be called at any time after
// construction, also by a slot that has just written a value or wants to undo a refused choice.
void ULPreferencesWindowController::updateControls()
{
    const bool webBuilt = ULPreviewEngine::isWebEngineBuilt();
    // The pop-up's default model is a standard item model, whose rows can be disabled one by one;
    // with another model the cast gives null and the row simply stays selectable.
    if (auto *items = qobject_cast<QStandardItemModel *>(m_enginePopUp->model())) {
        if (QStandardItem *web = items->item(1))
            web->setEnabled(webBuilt);
    }
    m_enginePopUp->setCurrentIndex(
        m_enginePopUp->findData(ULPreviewEngine::name(ULPreviewEngine::chosenKind())));

    m_appearancePopUp->setCurrentIndex(
        m_appearancePopUp->findData(ULTheme::nameOfChoice(ULTheme::choice())));

    {
        // Without the blocker, setting the box would run changeTypingTypography and write back the
        // value just read, turning a setting never chosen into a stored one.
        const QSignalBlocker quiet(m_typingTypography);
        m_typingTypography->setChecked(
            ULPreferences::value(QLatin1String(ULPageTextView::TypingTypographyKey)).toBool());
    }

    const QString folder = ULBackup::root();
    m_backupFolderLabel->setToolTip(ULFileSystem::readablePath(folder));
    // The middle is cut so that both the start of the path and its last folder stay visible; the
    // tooltip keeps it whole. The width is already right before the first showing because the
    // geometry was set by hand.
    m_backupFolderLabel->setText(m_backupFolderLabel->fontMetrics().elidedText(
        ULFileSystem::readablePath(folder), Qt::ElideMiddle, m_backupFolderLabel->width()));
    // The button has an effect only when a folder of the writer's own is stored, so it is greyed
    // when the default is already in use.
    m_defaultBackupFolder->setEnabled(
        !ULPreferences::value(QLatin1String(ULBackup::FolderKey)).toString().isEmpty());
    // An empty map means that no backup has been recorded. The size is shown with one decimal in
    // steps of 1024, so 5242880 bytes read as 5.0 MB in an English locale.
    const QVariantMap last = ULPreferences::value(QLatin1String(ULBackup::LastBackupKey)).toMap();
    const QLocale locale;
    if (last.isEmpty())
        m_lastBackupLabel->setText(ULLocalizedString(QStringLiteral("Aucune pour l'instant")));
    else
        m_lastBackupLabel->setText(QStringLiteral("%1 — %2").arg(
            locale.toString(last.value(QStringLiteral("time")).toDateTime(), QLocale::ShortFormat),
            locale.formattedDataSize(last.value(QStringLiteral("size")).toLongLong(), 1,
                                     QLocale::DataSizeTraditionalFormat)));
    m_lastBackupLabel->setToolTip(
        ULFileSystem::readablePath(last.value(QStringLiteral("path")).toString()));

    const QString preferred = ULLocalization::preferredLanguage();
    const int index = m_languagePopUp->findData(preferred);
    // A stored language missing from the list gives -1, which would blank the pop-up; the
    // selection is left as it was instead.
    if (index >= 0)
        m_languagePopUp->setCurrentIndex(index);
    // The note is written in the language to come, not the running one, so that whoever chose it
    // can read it. Choosing the running language again clears it.
    if (preferred != ULLocalization::currentLanguage())
        m_pendingLabel->setText(ULLocalization::string(
            QStringLiteral("La nouvelle langue sera appliquée au prochain lancement d'Umberleaf."),
            preferred));
    else
        m_pendingLabel->clear();
}

// Any name other than the web engine's, an empty one included, counts as the light engine.
void ULPreferencesWindowController::changeEngine()
{
    const QString name = m_enginePopUp->currentData().toString();
    const ULPreviewEngine::Kind kind = name == ULPreviewEngine::name(ULPreviewEngine::Kind::Web)
                                           ? ULPreviewEngine::Kind::Web
                                           : ULPreviewEngine::Kind::Light;
    // The web row is disabled in such a build, but the slot is public and the index can be set
    // from code, so the choice is checked again; updateControls then puts the pop-up back on the
    // stored engine.
    if (kind == ULPreviewEngine::Kind::Web && !ULPreviewEngine::isWebEngineBuilt()) {
        updateControls();
        return;
    }
    ULPreviewEngine::setChosenKind(kind);
}

void ULPreferencesWindowController::changeAppearance()
{
    // With nothing selected the data is empty, and the stored appearance is left alone.
    const QString name = m_appearancePopUp->currentData().toString();
    if (name.isEmpty())
        return;
    ULTheme::setChoice(ULTheme::choiceNamed(name));
}

void ULPreferencesWindowController::changeLanguage()
{
    // The signal also comes when the current item is picked again; stopping here avoids asking
    // about a restart for a choice that changes nothing.
    const QString code = m_languagePopUp->currentData().toString();
    if (code.isEmpty() || code == ULLocalization::preferredLanguage())
        return;
    // Stored before the question is asked, so the choice holds whatever the answer; the refresh
    // makes the pending note appear behind the alert.
    ULLocalization::setPreferredLanguage(code);
    updateControls();
    // Going back to the language already running cancels an earlier pending choice, and there is
    // nothing to restart for.
    if (code == ULLocalization::currentLanguage())
        return;
    ULAlert alert;
    alert.style = ULAlert::Informational;
    alert.messageText = ULLocalization::string(
        QStringLiteral("Umberleaf doit redémarrer pour passer en français."), code);
    alert.informativeText = ULLocalization::string(
        QStringLiteral("Vos carnets ouverts seront enregistrés puis rouverts."), code);
    alert.buttons = {ULLocalization::string(QStringLiteral("Redémarrer maintenant"), code),
                     ULLocalization::string(QStringLiteral("Plus tard"), code)};
    // Only the first button restarts, and only if a handler was given; otherwise the new language
    // waits for the next launch.
    if (alert.run(m_window) == ULAlert::FirstButton && m_restartHandler)
        m_restartHandler();
}

void ULPreferencesWindowController::chooseBackupFolder()
{
    ULPanels::OpenOptions options;
    options.title = ULLocalizedString(QStringLiteral("Dossier des sauvegardes"));
    options.prompt = ULLocalizedString(QStringLiteral("Choisir ce dossier"));
    options.message = ULLocalizedString(QStringLiteral(
        "Chaque carnet y aura son dossier. Choisissez un autre disque que celui des carnets : "
        "une seconde clé, un dossier synchronisé."));
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.directory = ULBackup::root();
    // An empty result means the panel was dismissed: the stored folder then stays as it is.
    const std::optional<QString> chosen = ULPanels::runOpenPanel(options, m_window);
    if (!chosen)
        return;
    ULPreferences::setValue(QLatin1String(ULBackup::FolderKey),
                            ULFileSystem::standardizedPath(*chosen));
    updateControls();
}

void ULPreferencesWindowController::useDefaultBackupFolder()
{
    // Removes the entry instead of storing the default path, so no folder counts as chosen and the
    // refresh greys this button.
    ULPreferences::remove(QLatin1String(ULBackup::FolderKey));
    updateControls();
}

void ULPreferencesWindowController::changeTypingTypography()
{
    // By the time toggled is sent the box already has its new state, so isChecked gives the value
    // to store.
    ULPreferences::setValue(QLatin1String(ULPageTextView::TypingTypographyKey),
                            m_typingTypography->isChecked());
}
