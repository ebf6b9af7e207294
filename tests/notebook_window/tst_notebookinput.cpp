// Every button, click, wheel turn and menu key over the whole notebook window, from a page, a
// section and a tag: the window stays up, every change reaches its file, and the page text
// still offers its menu.
#include "ULInputStorm.h"
#include "ULLiteView.h"
#include "ULPreferences.h"
#include "ULPreviewEngine.h"
#include "ULSpellingUnderliner.h"
#include "ULTheme.h"
#include "WindowTestSupport.h"

#include <QHash>

using namespace WindowTest;

class tst_NotebookInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    void cleanup();
    void stormKeepsTextAndMenu_data();
    void stormKeepsTextAndMenu();
};

void tst_NotebookInput::cleanup()
{
    setUpApplication();
    ULPreferences::remove(QLatin1String(ULEditorView::PreviewVisibleKey));
}

void tst_NotebookInput::stormKeepsTextAndMenu_data()
{
    QTest::addColumn<bool>("lightPreview");
    QTest::newRow("preview hidden") << false;
    // The light engine is a widget of this program's own, and gets the storm too.
    QTest::newRow("light preview shown") << true;
}

void tst_NotebookInput::stormKeepsTextAndMenu()
{
    QFETCH(bool, lightPreview);
    if (lightPreview) {
        ULEditorView::setPreviewFactory([](QWidget *parent) {
            return ULPreviewEngine::createPreview(ULPreviewEngine::Kind::Light, parent,
                                                  ULTheme::paperColor());
        });
    }
    ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), lightPreview);
    ULInputStorm::QuietSeams seams;
    Fixture f;
    f.open();
    // The format bar's buttons edit the page the storm has open, as a click on them would: the
    // text to find on disk is then what the page last held, whichever that is.
    QHash<QString, QString> lastText;
    connect(f.textView(), &ULPageTextView::textDidChange, this, [&] {
        if (f.controller->pageEditor()->currentItem())
            lastText.insert(f.controller->pageEditor()->currentItem()->filePath(), f.editorText());
    });
    const QString typed = QStringLiteral(" Juste avant l'orage, la maisson tremblait.");
    f.typeAtEnd(typed);
    const QString typedPage = f.controller->pageEditor()->currentItem()->filePath();
    if (lightPreview) {
        const QList<ULLiteView *> previews = f.controller->window()->findChildren<ULLiteView *>();
        QVERIFY(std::any_of(previews.cbegin(), previews.cend(),
                            [](const ULLiteView *view) { return view->isVisible(); }));
    }
    QVERIFY(lastText.value(typedPage).endsWith(typed));

    // At once, inside the two seconds before the autosave. The storm comes with the page just
    // typed in shown, then another page, a section and a tag: each widget gets its share with
    // that row selected again, since a click in the sidebar selects another. With the preview
    // shown, the page alone: the other panes are the same.
    using Row = std::function<QModelIndex()>;
    QList<Row> starts = {
        [&] { return f.rowNamed(QStringLiteral("L'arrivée")); },
        [&] { return f.rowNamed(QStringLiteral("Yann")); },
        [&] { return f.sectionRow(ULSection::Places); },
        [&] { return f.tagRow(QStringLiteral("Yann")); },
    };
    if (lightPreview)
        starts = starts.mid(0, 1);
    QStringList closed;
    int widgets = 0;
    for (const Row &start : starts) {
        const auto restore = [&] {
            const QModelIndex row = start();
            if (row.isValid() && f.outline()->selectedIndex() != row)
                f.click(row);
        };
        const ULInputStorm::Report report =
            ULInputStorm::Storm(f.controller->window()).run(restore);
        closed += report.closed;
        widgets = qMax(widgets, report.widgets);
    }
    QVERIFY(f.controller->window()->isVisible());
    QVERIFY2(widgets > 20, qPrintable(QString::number(widgets)));
    QVERIFY2(closed.contains(QStringLiteral("QMenu")), qPrintable(closed.join(u' ')));

    // Saved on leaving each page, or by the autosave.
    for (auto it = lastText.cbegin(); it != lastText.cend(); ++it) {
        QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(readBytes(it.key())).contains(it.value()),
                                  qPrintable(it.key()), 10000);
    }

    // Back on the page, a right click on a misspelt word offers the text's menu.
    f.clickRow(QStringLiteral("L'arrivée"));
    ULPageTextView *view = f.textView();
    QTRY_VERIFY(view->isVisible());
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    typeText(view, QStringLiteral(" maisson"));
    QTextCursor inWord = view->textCursor();
    inWord.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 3);
    view->setTextCursor(inWord);
    view->ensureCursorVisible();
    view->spelling()->checkNow();
    const QStringList items =
        ULInputStorm::rightClickMenuItems(view->viewport(), view->cursorRect(inWord).center());
    QVERIFY2(items.contains(
                 ULLocalizedString(QStringLiteral("Vérifier l'orthographe lors de la frappe"))),
             qPrintable(items.join(u'|')));
    if (view->spelling()->isAvailable()) {
        QVERIFY2(items.contains(ULLocalizedString(QStringLiteral("Ajouter au dictionnaire"))),
                 qPrintable(items.join(u'|')));
    }
}

QTEST_MAIN(tst_NotebookInput)
#include "tst_notebookinput.moc"
