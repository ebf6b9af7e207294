// The divider between panes: a line of its colour, and the panes inside keep the application's
// own style (a style sheet on the splitter would give each of them a style-sheet style).
#include "ULDividerSplitter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class tst_DividerSplitter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handleIsALineOfItsColour_data();
    void handleIsALineOfItsColour();
    void panesKeepTheApplicationStyle();
};

void tst_DividerSplitter::handleIsALineOfItsColour_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("width");
    QTest::newRow("side by side, one pixel") << int(Qt::Horizontal) << 1;
    QTest::newRow("one above the other, three pixels") << int(Qt::Vertical) << 3;
}

void tst_DividerSplitter::handleIsALineOfItsColour()
{
    QFETCH(int, orientation);
    QFETCH(int, width);
    const QColor colour(0x6b, 0x4f, 0x3a);
    ULDividerSplitter splitter(Qt::Orientation(orientation), colour);
    splitter.setHandleWidth(width);
    splitter.addWidget(new QLabel(QStringLiteral("gauche")));
    splitter.addWidget(new QLabel(QStringLiteral("droite")));
    splitter.resize(300, 200);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    QSplitterHandle *handle = splitter.handle(1);
    QVERIFY(handle && handle->isVisible());
    // The line; the handle around it may be wider, to be grabbed more easily.
    const QRect line = handle->contentsRect();
    QCOMPARE(orientation == Qt::Horizontal ? line.width() : line.height(), width);
    const QImage picture = handle->grab(line).toImage();
    QVERIFY(!picture.isNull());
    for (const QPoint &at : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1),
                             QPoint(picture.width() / 2, picture.height() / 2)})
        QCOMPARE(picture.pixelColor(at), colour);
}

void tst_DividerSplitter::panesKeepTheApplicationStyle()
{
    ULDividerSplitter splitter(Qt::Horizontal, Qt::darkGray);
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    auto *field = new QLineEdit;
    layout->addWidget(field);
    splitter.addWidget(pane);
    splitter.addWidget(new QLabel(QStringLiteral("aperçu")));
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    QCOMPARE(field->style(), QApplication::style());
    QCOMPARE(splitter.handle(1)->style(), QApplication::style());
}

QTEST_MAIN(tst_DividerSplitter)
#include "tst_dividersplitter.moc"
