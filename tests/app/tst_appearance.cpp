// The appearance chosen in the preferences while a notebook window, the library and the
// preferences themselves are open: each repaints at once, and the day's colours come back
// exactly when the light one is chosen again.
#include "../notebook_window/WindowTestSupport.h"

#include "ULLibraryWindowController.h"
#include "ULLitePreview.h"
#include "ULPreferences.h"
#include "ULPreferencesWindowController.h"
#include "ULPreviewEngine.h"
#include "ULRecentProjects.h"
#include "ULShelfView.h"
#include "ULSystemAppearance.h"
#include "ULTheme.h"

#include <QComboBox>
#include <QMainWindow>

using namespace WindowTest;

namespace {

// The colours at a few places where nothing but the background is drawn.
struct Drawn
{
    QColor page;
    QColor sidebar;
    QColor preview;
    QColor shelf;
    QColor preferences;
};

QColor pixel(QWidget *widget, QPoint at)
{
    const QImage image = widget->grab().toImage();
    if (at.x() < 0)
        at.setX(image.width() + at.x());
    if (at.y() < 0)
        at.setY(image.height() + at.y());
    return image.pixelColor(at);
}

} // namespace

class tst_Appearance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void switchRepaintsOpenWindows_data();
    void switchRepaintsOpenWindows();

private:
    ULSystemAppearance m_system{false};
};

void tst_Appearance::initTestCase()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    ULPreferences::setValue(QLatin1String(ULPreviewEngine::PreferenceKey),
                            ULPreviewEngine::name(ULPreviewEngine::Kind::Light));
}

void tst_Appearance::init()
{
    // The desktop is the fake's: light, until a row says otherwise.
    m_system.setPortalScheme(2u);
    ULTheme::setSystemAppearance(&m_system);
    ULPreferences::setValue(QLatin1String(ULTheme::AppearancePreferenceKey), u"light"_qs);
    ULTheme::applyChoice();
}

void tst_Appearance::cleanup()
{
    ULPreferences::remove(QLatin1String(ULTheme::AppearancePreferenceKey));
    ULTheme::setAppearance(ULTheme::Appearance::Light);
    ULTheme::setSystemAppearance(nullptr);
}

void tst_Appearance::switchRepaintsOpenWindows_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("systemDark");
    QTest::newRow("Sombre") << u"dark"_qs << false;
    QTest::newRow("Comme le système, sombre") << u"system"_qs << true;
}

void tst_Appearance::switchRepaintsOpenWindows()
{
    QFETCH(QString, choice);
    QFETCH(bool, systemDark);

    AlertRecorder alerts;
    Fixture notebook;
    ULRecentProjects::addFolder(notebook.folder);
    ULProjectWindowController *window = notebook.open();
    notebook.click(notebook.rowNamed(u"L'arrivée"_qs));
    ULEditorView *editor = window->editorView();
    QTRY_VERIFY(editor->isPreviewLoaded());
    QVERIFY(qobject_cast<ULLitePreview *>(editor->preview()));

    ULLibraryWindowController library;
    library.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(library.window()));
    QVERIFY(!library.shelfView()->books().isEmpty());

    ULPreferencesWindowController preferences;
    preferences.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(preferences.window()));

    const auto drawn = [&] {
        Drawn d;
        // Right of the text, left of the scroll bar; below the rows; the preview's foot.
        d.page = pixel(editor->textView()->viewport(), QPoint(-24, -6));
        d.sidebar = pixel(notebook.outline()->viewport(), QPoint(-3, -3));
        d.preview = pixel(editor->preview()->widget(), QPoint(-24, -6));
        d.shelf = pixel(library.shelfView(), QPoint(-4, 40));
        d.preferences = pixel(preferences.window(), QPoint(2, -2));
        return d;
    };
    const Drawn day = drawn();
    QCOMPARE(day.page.name(), ULTheme::paperColor().name());
    QCOMPARE(day.sidebar.name(), ULTheme::coverColor().name());
    QCOMPARE(day.preview.name(), ULTheme::paperColor().name());

    m_system.setPortalScheme(systemDark ? 1u : 2u);
    QComboBox *popUp = preferences.appearancePopUp();
    popUp->setCurrentIndex(popUp->findData(choice));
    emit popUp->activated(popUp->currentIndex());
    QVERIFY(ULTheme::isDark());
    QCOMPARE(ULPreferences::value(QLatin1String(ULTheme::AppearancePreferenceKey)).toString(),
             choice);

    // The preview loads its document again, in the dark style sheet.
    QTRY_COMPARE(drawn().preview.name(), ULTheme::paperColor().name());
    const Drawn night = drawn();
    QCOMPARE(night.page.name(), ULTheme::paperColor().name());
    QCOMPARE(night.sidebar.name(), ULTheme::coverColor().name());
    QVERIFY2(night.shelf.lightnessF() < day.shelf.lightnessF() * 0.7,
             qPrintable(night.shelf.name() + u" after "_qs + day.shelf.name()));
    // A window takes the application's new palette on the next pass of the event loop.
    QTRY_COMPARE(drawn().preferences.name(), ULTheme::coverColor().name());

    popUp->setCurrentIndex(popUp->findData(u"light"_qs));
    emit popUp->activated(popUp->currentIndex());
    QVERIFY(!ULTheme::isDark());
    QTRY_COMPARE(drawn().preview.name(), day.preview.name());
    QTRY_COMPARE(drawn().preferences, day.preferences);
    const Drawn again = drawn();
    QCOMPARE(again.page, day.page);
    QCOMPARE(again.sidebar, day.sidebar);
    QCOMPARE(again.shelf, day.shelf);
    QCOMPARE(again.preferences, day.preferences);
}

QTEST_MAIN(tst_Appearance)
#include "tst_appearance.moc"
