// Every button, click, wheel turn and menu key over the whole preferences window: it stays up,
// restarts nothing unasked, shows the note that matches the stored choice, and its language
// pop-up still opens.
#include "ULInputStorm.h"
#include "ULLocalization.h"
#include "ULPreferences.h"
#include "ULPreferencesWindowController.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

class tst_PreferencesInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void stormLeavesTheWindowWorking();
};

void tst_PreferencesInput::init()
{
    ULPreferences::setValue(QLatin1String(ULLocalization::InterfaceLanguageKey), u"fr"_qs);
    ULLocalization::setCurrentLanguage(u"fr"_qs);
}

void tst_PreferencesInput::stormLeavesTheWindowWorking()
{
    ULInputStorm::QuietSeams seams;
    ULPreferencesWindowController prefs;
    int restarts = 0;
    prefs.setRestartHandler([&] { ++restarts; });
    prefs.showWindow();
    QVERIFY(QTest::qWaitForWindowActive(prefs.window()));

    const ULInputStorm::Report report = ULInputStorm::Storm(prefs.window()).run();
    // It reached the labels and the pop-up, whose list opened on the way.
    QVERIFY2(report.widgets >= 4, qPrintable(QString::number(report.widgets)));
    QVERIFY2(report.closed.contains(QStringLiteral("QComboBoxPrivateContainer")),
             qPrintable(report.closed.join(u' ')));
    QVERIFY(prefs.window()->isVisible());
    // Every offer to restart was answered "Later".
    QCOMPARE(restarts, 0);
    const bool pending = ULLocalization::preferredLanguage() != ULLocalization::currentLanguage();
    QCOMPARE(!prefs.pendingLabel()->text().isEmpty(), pending);
    QCOMPARE(prefs.languagePopUp()->currentData().toString(), ULLocalization::preferredLanguage());

    QComboBox *popUp = prefs.languagePopUp();
    QTest::mouseClick(prefs.window()->windowHandle(), Qt::LeftButton, {},
                      popUp->mapTo(prefs.window(), popUp->rect().center()));
    QTRY_VERIFY(QApplication::activePopupWidget());
    popUp->hidePopup();
}

QTEST_MAIN(tst_PreferencesInput)
#include "tst_preferencesinput.moc"
