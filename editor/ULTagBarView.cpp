/*
 * Lays out a label and a token field by hand on a painted strip of fixed height. The constructor
 * creates and places both, then colours them through applyTheme, which runs again at each theme
 * change. After that, resizeEvent fits the field to the new width and paintEvent fills the ground
 * behind them.
 */
#include "ULTagBarView.h"

#include "ULLocalization.h"
#include "ULTheme.h"
#include "ULTokenField.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

ULTagBarView::ULTagBarView(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(Height);
    // Qt no longer clears the background first, so paintEvent has to cover the whole rectangle it
    // is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_label = new QLabel(ULLocalizedString(QStringLiteral("Tags :")), this);
    m_label->setFont(ULTheme::systemFont(11, true));
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setGeometry(12, 7, 40, 16);

    m_tokenField = new ULTokenField(this);
    m_tokenField->setFont(ULTheme::systemFont(12));
    m_tokenField->setPlaceholderText(ULLocalizedString(QStringLiteral(
        "Ajoutez des tags (personnages, lieux, thèmes…), séparés par des virgules")));
    m_tokenField->setCompletionDelay(100);
    // The 66 is the left offset of 54 plus a right margin of 12, so a bar 400 wide gives a field
    // of 334. A bar narrower than 66 gives 0, not a negative width. resizeEvent repeats these
    // numbers, so change both together.
    m_tokenField->setGeometry(54, 4, qMax(0, width() - 66), 22);
    // The label names the field for the keyboard and for screen readers.
    m_label->setBuddy(m_tokenField);
    applyTheme();
    ULTheme::whenChanged(this, [this] { applyTheme(); });
}

void ULTagBarView::applyTheme()
{
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, ULTheme::tagsColor());
    m_label->setPalette(labelPalette);
    m_tokenField->setColors({ULTheme::inkColor(), ULTheme::faintInkColor(),
                             ULTheme::lifted(ULTheme::coverColor(), 0.2), ULTheme::edgeColor(0.18),
                             ULTheme::tagsColor(), ULTheme::lifted(ULTheme::paperColor(), 0.7),
                             ULTheme::edgeColor(0.08)});
    update();
}

QLabel *ULTagBarView::label() const
{
    return m_label;
}

ULTokenField *ULTagBarView::tokenField() const
{
    return m_tokenField;
}

void ULTagBarView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ULTheme::blended(ULTheme::paperColor(), Qt::black, 0.03));
    painter.fillRect(QRect(0, height() - 1, width(), 1), ULTheme::edgeColor(0.1));
}

void ULTagBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tokenField->setGeometry(54, 4, qMax(0, width() - 66), 22);
}
