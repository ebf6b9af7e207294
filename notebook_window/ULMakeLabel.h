#pragma once

#include <QRect>

class QLabel;
class QWidget;

// A plain line of text: no frame, no background, neither editable nor selectable.
QLabel *ULMakeLabel(const QRect &frame, QWidget *parent = nullptr);
