/*
 * Drives the preferences window through its own controls, then checks what was stored, what the
 * window shows and what the running theme does. Qt Test calls init() before and cleanup() after
 * every test row, so a row starts from a French session, a light desktop and an alert runner that
 * records instead of waiting for a click. The alerts land in m_alerts and are answered with
 * m_answer, which a test may change before it acts. Preferences, language and theme are global to
 * the process, so a test sets them before it builds the window that reads them.
 */
#include "ULAlert.h"
#include "ULBackup.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULPreferencesWindowController.h"
#include "ULPreviewEngine.h"
#include "ULSystemAppearance.h"
#include "ULTheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

// A slot whose name ends in _data fills the table for the slot of the same name, which then runs
// once per row and reads its columns with QFETCH.
class tst_Preferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void backupFolderAndLastBackup();
    void typingTypographyChoice();

    void layout();
    void chooseOtherLanguageThenComeBack();
    void restartNow();
    void choosingStoredLanguageDoesNothing();
    void postponedChoiceShowsAtOpening();
    void noteReadsClearly_data();
    void noteReadsClearly();
    void engineChoice_data();
    void engineChoice();
    void appearanceChoice_data();
    void appearanceChoice();
    void appearanceByKeyboard();
    void wheelOverAnUnfocusedPopUpChangesNothing();
    void appearanceShownAtOpening_data();
    void appearanceShownAtOpening();

private:
    void choose(ULPreferencesWindowController &prefs, const QString &code);
    // Alerts in the order they were raised, emptied by init(). Its size tells whether a choice
    // asked anything at all.
    QList<ULAlert> m_alerts;
    // Button returned for the next alert. The second one is "Later" in the language alert, so a
    // restart has to be asked for by setting FirstButton.
    int m_answer = ULAlert::SecondButton;
    // Stands in for the desktop's light or dark setting. The theme is handed its address, so
    // cleanup() detaches it from the theme while this object still exists.
    ULSystemAppearance m_system{false};
};

void tst_Preferences::cleanup()
{
    // The runner set by init() captures this object, so it must not stay installed past the test.
    ULAlert::setRunner(nullptr);
    // Picking an appearance writes it to the preferences, so the key is removed along with the
    // theme being put back to light. Otherwise a dark choice would carry over into what runs next.
    ULPreferences::remove(QLatin1String(ULTheme::AppearancePreferenceKey));
    ULTheme::setAppearance(ULTheme::Appearance::Light);
    ULTheme::setSystemAppearance(nullptr);
}

void tst_Preferences::init()
{
    ULPreferences::remove(QLatin1String(ULLocalization::InterfaceLanguageKey));
    // Without this, an engine picked in one row would still be stored for the "nothing stored" row
    // of engineChoice.
    ULPreferences::remove(QLatin1String(ULPreviewEngine::PreferenceKey));
    ULPreferences::remove(QLatin1String(ULTheme::AppearancePreferenceKey));
    // The desktop is a fake that answers light until a test says otherwise.
    m_system.setPortalScheme(2u);
    // Attached after the scheme is set, so the theme finds a light desktop from the start.
    ULTheme::setSystemAppearance(&m_system);
    // A French session that chose French; the system of the test machine has no say.
    ULPreferences::setValue(QLatin1String(ULLocalization::InterfaceLanguageKey), u"fr"_qs);
    // The stored language and the running one are two separate values. Both are set to French here
    // because the window compares them to decide whether a restart is pending.
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    m_alerts.clear();
    m_answer = ULAlert::SecondButton;
    // Returns at once, so no modal dialog blocks the test. m_answer is read when the alert is
    // raised, not when the runner is installed, which lets a test change it after init().
    ULAlert::setRunner([this](const ULAlert &alert, QWidget *) {
        m_alerts.append(alert);
        return m_answer;
    });
}

void tst_Preferences::noteReadsClearly_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("name");
    // Two notes with three cases each give six rows. The names are the object names that findChild
    // looks for.
    for (const char *name : {"preferencesNote", "engineNote"}) {
        QTest::addRow("%s, fr", name) << u"fr"_qs << false << QString::fromLatin1(name);
        QTest::addRow("%s, en", name) << u"en"_qs << false << QString::fromLatin1(name);
        QTest::addRow("%s, fr, dark chosen while open", name)
            << u"fr"_qs << true << QString::fromLatin1(name);
    }
}

// The explanatory notes as drawn: their darkest ink against the window, at least 4.5:1.
void tst_Preferences::noteReadsClearly()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(QString, name);
    // Set before the window is built, so that its texts are made in the row's language.
    ULLocalization::setCurrentLanguage(language);
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    auto *note = prefs.window()->findChild<QLabel *>(name);
    QVERIFY(note);
    QVERIFY(!note->text().isEmpty());
    if (dark) {
        // Switched after the window is shown, to check that a note already on screen takes the new
        // colours. The palette may change through the event loop, hence the retrying comparison
        // before the note is grabbed.
        ULTheme::setChoice(ULTheme::Choice::Dark);
        QTRY_COMPARE(prefs.window()->palette().color(QPalette::Window), ULTheme::coverColor());
    }
    const QImage drawn = note->grab().toImage();
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by
    // how bright the eye finds it. Black gives 0 and white gives 1.
    auto luminance = [](QRgb rgb) {
        auto channel = [](double v) {
            // The curve is a straight line near black and a power above it. A channel of 10
            // becomes 0.0392 and is divided by 12.92, while 11 becomes 0.0431 and takes the power.
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
               0.0722 * channel(qBlue(rgb));
    };
    // The ink farthest from the paper: the darkest on light paper, the lightest on dark.
    const double paper = luminance(drawn.pixel(drawn.width() - 1, drawn.height() - 1));
    // Starting from the paper means a note drawn without visible text ends with a ratio of 1 and
    // fails.
    double ink = paper;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            ink = dark ? std::max(ink, luminance(drawn.pixel(x, y)))
                       : std::min(ink, luminance(drawn.pixel(x, y)));
    }
    // The lighter of the two goes on top, so the ratio is at least 1 in both themes. Black on
    // white gives 1.05 / 0.05 = 21.
    const double ratio = (std::max(paper, ink) + 0.05) / (std::min(paper, ink) + 0.05);
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
}

// Picks a language as a user would. The code must be the data of an item, since findData returns
// -1 for an unknown one and the pop-up would then have no selection.
void tst_Preferences::choose(ULPreferencesWindowController &prefs, const QString &code)
{
    QComboBox *popUp = prefs.languagePopUp();
    popUp->setCurrentIndex(popUp->findData(code));
    // setCurrentIndex does not emit activated, which Qt keeps for a user's own choice, so it is
    // emitted by hand for the window to react.
    Q_EMIT popUp->activated(popUp->currentIndex());
}

void tst_Preferences::layout()
{
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    QCOMPARE(prefs.window()->windowTitle(), u"Préférences"_qs);
    QComboBox *popUp = prefs.languagePopUp();
    QCOMPARE(popUp->count(), 2);
    // Each language is named in itself, so "English" stays as it is in a French window.
    QCOMPARE(popUp->itemText(0), u"Français"_qs);
    QCOMPARE(popUp->itemText(1), u"English"_qs);
    QCOMPARE(popUp->itemData(1).toString(), u"en"_qs);
    // Frames measured from the bottom left of the 480 x 390 content (the writing's row on top, the
    // backups' rows under it). The three pop-ups one width; each note right under its row, no
    // empty band between rows.
    QCOMPARE(popUp->geometry(), QRect(214, 390 - 102 - 26, 240, 26));
    QCOMPARE(prefs.pendingLabel()->geometry(), QRect(20, 390 - 18 - 34, 440, 34));
    QCOMPARE(popUp->parentWidget()->size(), QSize(480, 390));
    QCOMPARE(prefs.enginePopUp()->geometry(), QRect(214, 390 - 180 - 26, 240, 26));
    QCOMPARE(prefs.appearancePopUp()->geometry(), QRect(214, 390 - 222 - 26, 240, 26));
    QCOMPARE(prefs.chooseBackupFolderButton()->geometry(), QRect(214, 390 - 294 - 26, 110, 26));
    QCOMPARE(prefs.typingTypographyBox()->geometry(), QRect(214, 390 - 358 - 20, 246, 20));
    QCOMPARE(prefs.typingTypographyBox()->text(), u"Typographie pendant la frappe"_qs);
    // The box's text holds in its frame.
    QVERIFY(prefs.typingTypographyBox()->sizeHint().width() <= 246);
    // Each note holds its text without an empty band under it, in both languages' lengths.
    for (const char *name : {"engineNote", "preferencesNote"}) {
        auto *note = prefs.window()->findChild<QLabel *>(QLatin1String(name));
        QVERIFY(note);
        // The height the wrapped text takes at the label's present width. The label may exceed it
        // by up to 10 pixels, so a longer text fails by overflowing and a much shorter one by
        // leaving a gap.
        const int needed = note->heightForWidth(note->width());
        QVERIFY2(
            needed <= note->height() && note->height() - needed <= 10,
            qPrintable(QStringLiteral("%1: %2 of %3").arg(name).arg(needed).arg(note->height())));
    }
    QVERIFY(prefs.pendingLabel()->text().isEmpty());
    QCOMPARE(popUp->currentData().toString(), u"fr"_qs);
}

void tst_Preferences::chooseOtherLanguageThenComeBack()
{
    ULPreferencesWindowController prefs;
    bool restarted = false;
    // The handler replaces a real restart by a flag, which stays false here since the alert is
    // answered "Later".
    prefs.setRestartHandler([&] { restarted = true; });
    choose(prefs, u"en"_qs);
    // The choice is stored even though the restart was put off. The pending label and the alert
    // are both written in the language chosen, not in the one running.
    QCOMPARE(ULLocalization::preferredLanguage(), u"en"_qs);
    QCOMPARE(prefs.pendingLabel()->text(),
             u"The new language will be used the next time Umberleaf starts."_qs);
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].messageText, u"Umberleaf needs to restart to switch to English."_qs);
    QCOMPARE(m_alerts[0].informativeText, u"Your open notebooks will be saved and reopened."_qs);
    QCOMPARE(m_alerts[0].buttons, (QStringList{u"Restart Now"_qs, u"Later"_qs}));
    QVERIFY(!restarted);

    choose(prefs, u"fr"_qs);
    QCOMPARE(m_alerts.size(), 1); // back to the running language: no alert
    QVERIFY(prefs.pendingLabel()->text().isEmpty());
    QCOMPARE(ULLocalization::preferredLanguage(), u"fr"_qs);
}

void tst_Preferences::restartNow()
{
    // Turns the session of init() round to English, in the running language and in the stored one,
    // before the window is built. Choosing French is then a real change.
    ULLocalization::setCurrentLanguage(u"en"_qs);
    ULPreferences::setValue(QLatin1String(ULLocalization::InterfaceLanguageKey), u"en"_qs);
    ULPreferencesWindowController prefs;
    int restarts = 0;
    prefs.setRestartHandler([&] { ++restarts; });
    // "Restart Now" is the first button. The answer must be in place before choose(), because the
    // alert is raised and answered inside that call.
    m_answer = ULAlert::FirstButton;
    choose(prefs, u"fr"_qs);
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].messageText, u"Umberleaf doit redémarrer pour passer en français."_qs);
    QCOMPARE(m_alerts[0].buttons.first(), u"Redémarrer maintenant"_qs);
    QCOMPARE(restarts, 1);
}

void tst_Preferences::choosingStoredLanguageDoesNothing()
{
    ULPreferencesWindowController prefs;
    // activated is emitted although the index stays the same, as when a user opens the pop-up and
    // picks the current item again.
    choose(prefs, u"fr"_qs);
    QVERIFY(m_alerts.isEmpty());
    QCOMPARE(ULPreferences::value(QLatin1String(ULLocalization::InterfaceLanguageKey)).toString(),
             u"fr"_qs);
    QVERIFY(prefs.pendingLabel()->text().isEmpty());
}

void tst_Preferences::postponedChoiceShowsAtOpening()
{
    // The session still runs in French, so storing English alone recreates what a choice answered
    // with "Later" leaves behind.
    ULPreferences::setValue(QLatin1String(ULLocalization::InterfaceLanguageKey), u"en"_qs);
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    QCOMPARE(prefs.languagePopUp()->currentData().toString(), u"en"_qs);
    QCOMPARE(prefs.pendingLabel()->text(),
             u"The new language will be used the next time Umberleaf starts."_qs);
}

void tst_Preferences::engineChoice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("chosen");
    // In a build without the web engine, the expected values fall back to "light": a stored "web"
    // is shown as light, and picking web leaves light chosen.
    const bool web = ULPreviewEngine::isWebEngineBuilt();
    // Nothing stored: the light engine, whatever the machine.
    QTest::newRow("nothing stored, web chosen")
        << QVariant() << "light" << (web ? "web" : "light");
    QTest::newRow("web stored, light chosen")
        << QVariant(u"web"_qs) << (web ? "web" : "light") << "light";
    QTest::newRow("light stored, web chosen")
        << QVariant(u"light"_qs) << "light" << (web ? "web" : "light");
}

void tst_Preferences::engineChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(QString, chosen);
    const QString key = QLatin1String(ULPreviewEngine::PreferenceKey);
    // An invalid QVariant stands for "nothing stored", so the key is left absent rather than
    // written with an empty value.
    if (stored.isValid())
        ULPreferences::setValue(key, stored);
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    QComboBox *popUp = prefs.enginePopUp();
    QCOMPARE(popUp->currentData().toString(), shown);
    QCOMPARE(popUp->itemText(0), u"Léger (recommandé)"_qs);
    // The line under the choice says what the web engine costs.
    QVERIFY(prefs.engineNote()->isVisible());
    QVERIFY2(prefs.engineNote()->text().contains(u"mémoire"_qs),
             qPrintable(prefs.engineNote()->text()));

    // Picking the other item; without the web engine built, it cannot be picked.
    const int other = popUp->currentIndex() == 0 ? 1 : 0;
    // This moves the pop-up even to an engine that is not built. The check on currentData below
    // then expects the window to have put it back on the light one.
    popUp->setCurrentIndex(other);
    Q_EMIT popUp->activated(other);
    QCOMPARE(ULPreviewEngine::name(ULPreviewEngine::chosenKind()), chosen);
    QCOMPARE(popUp->currentData().toString(), chosen);
    // Nothing asks to restart for the engine.
    QVERIFY(m_alerts.isEmpty());
}

void tst_Preferences::appearanceChoice_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("dark");
    // For "Clair" and "Sombre" the desktop is set to the opposite, so the result cannot come from
    // following it.
    QTest::newRow("Clair") << 0 << true << u"light"_qs << false;
    QTest::newRow("Sombre") << 1 << false << u"dark"_qs << true;
    QTest::newRow("Comme le système, clair") << 2 << false << u"system"_qs << false;
    QTest::newRow("Comme le système, sombre") << 2 << true << u"system"_qs << true;
}

// Picking an item stores it and draws in it at once; under "Comme le système" the desktop's
// change is followed while the program runs, under the others it is not.
void tst_Preferences::appearanceChoice()
{
    QFETCH(int, item);
    QFETCH(bool, systemDark);
    QFETCH(QString, stored);
    QFETCH(bool, dark);
    // A known light start, which makes the number of change signals below predictable: going to
    // light emits none, going to dark emits one.
    ULTheme::setChoice(ULTheme::Choice::Light);
    // Here 1 is a dark desktop and 2 a light one. It is set before the spy exists, so this change
    // is not counted.
    m_system.setPortalScheme(systemDark ? 1u : 2u);
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    QComboBox *popUp = prefs.appearancePopUp();
    QCOMPARE(popUp->count(), 3);
    QCOMPARE(popUp->itemText(item),
             (QStringList{u"Clair"_qs, u"Sombre"_qs, u"Comme le système"_qs}.at(item)));
    QSignalSpy changes(ULThemeNotifier::instance(), &ULThemeNotifier::changed);
    popUp->setCurrentIndex(item);
    Q_EMIT popUp->activated(item);
    QCOMPARE(ULPreferences::value(QLatin1String(ULTheme::AppearancePreferenceKey)).toString(),
             stored);
    QCOMPARE(ULTheme::isDark(), dark);
    QCOMPARE(changes.size(), dark ? 1 : 0);

    // The desktop flips while the window is open. In "Comme le système, sombre" the theme goes
    // from dark to light and the count from 1 to 2; in "Sombre" it stays dark with a count of 1.
    m_system.setPortalScheme(systemDark ? 2u : 1u);
    const bool follows = stored == u"system"_qs;
    QCOMPARE(ULTheme::isDark(), follows ? !dark : dark);
    QCOMPARE(changes.size(), (dark ? 1 : 0) + (follows ? 1 : 0));
}

// From the language, where the window opens, Tab goes up to the writing's box at the top, then
// to the backup folder's button (the default one is off while no folder is chosen), then to the
// appearance, and the arrows choose there; Tab then goes down the window, to the engine.
void tst_Preferences::appearanceByKeyboard()
{
    ULTheme::setChoice(ULTheme::Choice::Light);
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    // Keyboard focus needs an active window. Without one, QApplication::focusWidget() can be null
    // and the key clicks would have no target.
    QVERIFY(QTest::qWaitForWindowActive(prefs.window()));
    prefs.languagePopUp()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prefs.typingTypographyBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prefs.chooseBackupFolderButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prefs.appearancePopUp());
    // Down on a closed pop-up moves to the next item and counts as a user's choice, so the theme
    // follows at once: light, then dark, then system.
    QTest::keyClick(prefs.appearancePopUp(), Qt::Key_Down);
    QCOMPARE(ULTheme::choice(), ULTheme::Choice::Dark);
    QVERIFY(ULTheme::isDark());
    QTest::keyClick(prefs.appearancePopUp(), Qt::Key_Down);
    QCOMPARE(ULTheme::choice(), ULTheme::Choice::System);
    QVERIFY(!ULTheme::isDark()); // the fake desktop is light
    QTest::keyClick(prefs.appearancePopUp(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prefs.enginePopUp());
}

void tst_Preferences::wheelOverAnUnfocusedPopUpChangesNothing()
{
    ULTheme::setChoice(ULTheme::Choice::Light);
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    QVERIFY(QTest::qWaitForWindowActive(prefs.window()));
    // Puts the focus elsewhere, so that the appearance pop-up certainly lacks it for the first
    // turn.
    prefs.languagePopUp()->setFocus();
    QComboBox *appearance = prefs.appearancePopUp();
    const auto turn = [appearance] {
        const QPointF at = QPointF(appearance->rect().center());
        // A vertical angle of -120 is one notch of a common wheel turned towards the user, which
        // moves a pop-up one item down. The event is sent straight to the pop-up, wherever the
        // real pointer is.
        QWheelEvent wheel(at, appearance->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(appearance, &wheel);
    };
    turn();
    QCOMPARE(appearance->currentIndex(), 0);
    QCOMPARE(ULTheme::choice(), ULTheme::Choice::Light);
    // The wheel must not give the pop-up the focus either, or a second notch would change the
    // theme.
    QVERIFY(!appearance->hasFocus());
    // Chosen first, it turns as a pop-up does.
    appearance->setFocus();
    turn();
    QCOMPARE(ULTheme::choice(), ULTheme::Choice::Dark);
}

void tst_Preferences::appearanceShownAtOpening_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing stored") << QString() << u"Comme le système"_qs;
    QTest::newRow("light") << u"light"_qs << u"Clair"_qs;
    QTest::newRow("dark") << u"dark"_qs << u"Sombre"_qs;
    // A value that is none of the known names is shown like a missing one.
    QTest::newRow("unknown") << u"nuit"_qs << u"Comme le système"_qs;
}

void tst_Preferences::appearanceShownAtOpening()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // QString() is null, which marks the row where the key must stay absent.
    if (!stored.isNull())
        ULPreferences::setValue(QLatin1String(ULTheme::AppearancePreferenceKey), stored);
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    QCOMPARE(prefs.appearancePopUp()->currentText(), shown);
}

// Provides main() with a QApplication, which widgets need. It requires the class declaration
// alone, so slots may be defined below it.
QTEST_MAIN(tst_Preferences)
// The backup folder shown, chosen with the panel and set back to the default one, and the last
// backup made on this computer with its size.
void tst_Preferences::backupFolderAndLastBackup()
{
    // init() does not touch the backup keys, so they are cleared here before the window reads
    // them.
    ULPreferences::remove(QLatin1String(ULBackup::FolderKey));
    ULPreferences::remove(QLatin1String(ULBackup::LastBackupKey));
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    QCOMPARE(prefs.backupFolderLabel()->toolTip(), ULBackup::defaultRoot());
    QVERIFY(prefs.backupFolderLabel()->text().endsWith(u"Sauvegardes"_qs));
    QCOMPARE(prefs.lastBackupLabel()->text(), u"Aucune pour l'instant"_qs);

    // Answers the folder panel without showing it. A path comes back when the window asks for a
    // directory, and nothing otherwise. Its trailing slash is deliberate input: the stored root
    // and the tool tip are both expected without it.
    ULPanels::setOpenRunner([](const ULPanels::OpenOptions &options, QWidget *) {
        return options.canChooseDirectories ? std::optional<QString>(u"/media/cle2/Copies/"_qs)
                                            : std::nullopt;
    });
    prefs.chooseBackupFolderButton()->click();
    // Removed right after the click, before the checks, since a failing QCOMPARE leaves the
    // function at once and would skip it.
    ULPanels::setOpenRunner(nullptr);
    QCOMPARE(ULBackup::root(), u"/media/cle2/Copies"_qs);
    QCOMPARE(prefs.backupFolderLabel()->toolTip(), u"/media/cle2/Copies"_qs);

    ULPreferences::setValue(QLatin1String(ULBackup::LastBackupKey),
                            QVariantMap{{u"path"_qs, u"/media/cle2/Copies/x.zip"_qs},
                                        {u"time"_qs, QDateTime(QDate(2026, 12, 19), QTime(9, 5))},
                                        {u"size"_qs, 2 * 1024 * 1024}});
    // The backup was recorded behind the window's back, so the window has to be told to read the
    // preferences again.
    prefs.updateControls();
    QVERIFY2(prefs.lastBackupLabel()->text().contains(u"2"_qs) &&
                 prefs.lastBackupLabel()->text().contains(u"9:05"_qs.right(4)),
             qPrintable(prefs.lastBackupLabel()->text()));
    // 2 * 1024 * 1024 bytes are to be shown as 2 in megabytes, with the English or the French unit
    // accepted.
    QVERIFY2(prefs.lastBackupLabel()->text().contains(u"MB"_qs) ||
                 prefs.lastBackupLabel()->text().contains(u"Mo"_qs),
             qPrintable(prefs.lastBackupLabel()->text()));
    ULPreferences::remove(QLatin1String(ULBackup::FolderKey));
    ULPreferences::remove(QLatin1String(ULBackup::LastBackupKey));
}

void tst_Preferences::typingTypographyChoice()
{
    const QLatin1String key(ULPageTextView::TypingTypographyKey);
    ULPreferences::remove(key);
    ULPreferencesWindowController prefs;
    prefs.showWindow();
    QVERIFY(!prefs.typingTypographyBox()->isChecked());
    prefs.typingTypographyBox()->click();
    // The box writes its state on each click, without any confirmation, and unchecking stores
    // false.
    QCOMPARE(ULPreferences::value(key).toBool(), true);
    prefs.typingTypographyBox()->click();
    QCOMPARE(ULPreferences::value(key).toBool(), false);
    // The other direction: a value stored elsewhere reaches the box through updateControls().
    ULPreferences::setValue(key, true);
    prefs.updateControls();
    QVERIFY(prefs.typingTypographyBox()->isChecked());
    ULPreferences::remove(key);
}

#include "tst_preferences.moc"
