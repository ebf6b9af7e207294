/*
 * Builds a row of checkable buttons in an exclusive group whose ids equal the positions in
 * m_segments, so one number serves as both group id and list index, and forwards the group's
 * idClicked as segmentActivated.
 */
#include "ULSegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

ULSegmentedControl::ULSegmentedControl(QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch takes the spare width, so the segments stay packed together; addSegment counts
    // on it being the last item.
    layout->addStretch();
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &ULSegmentedControl::segmentActivated);
}

void ULSegmentedControl::addSegment(const QString &label, int width)
{
    auto *button = new QPushButton(label, this);
    button->setCheckable(true);
    button->setFixedWidth(width);
    button->setFocusPolicy(Qt::TabFocus);
    const int id = int(m_segments.size());
    m_group->addButton(button, id);
    m_segments.append(button);
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Goes in just before the stretch: with two segments the count is 3, so the third lands at 2.
    row->insertWidget(row->count() - 1, button);
    if (id == 0)
        button->setChecked(true);
}

QString ULSegmentedControl::labelForSegment(int segment) const
{
    return segment >= 0 && segment < m_segments.size() ? m_segments.at(segment)->text()
                                                       : QString();
}

int ULSegmentedControl::selectedSegment() const
{
    return m_group->checkedId();
}

void ULSegmentedControl::setSelectedSegment(int segment)
{
    if (segment >= 0 && segment < m_segments.size())
        m_segments.at(segment)->setChecked(true);
}

QPushButton *ULSegmentedControl::buttonForSegment(int segment) const
{
    return segment >= 0 && segment < m_segments.size() ? m_segments.at(segment) : nullptr;
}
