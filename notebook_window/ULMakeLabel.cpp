/*
 * Builds a one-line label placed at the given frame, showing markup literally; a parent, when
 * given, owns it.
 */
#include "ULMakeLabel.h"

#include <QLabel>

QLabel *ULMakeLabel(const QRect &frame, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setGeometry(frame);
    label->setFrameShape(QFrame::NoFrame);
    label->setAutoFillBackground(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    return label;
}
