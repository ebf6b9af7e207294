#include "ULCommandKeys.h"

#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace {

class CommandKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            ULCommandKeys::isCommandLetter(static_cast<QKeyEvent *>(event))) {
            // Ignored, not eaten: the key goes on up to the window as any key the field
            // does not take.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool ULCommandKeys::isCommandLetter(const QKeyEvent *event)
{
    // Only what would be typed: Alt with Backspace, an arrow or Return keeps its meaning.
    if (!event || event->text().isEmpty() || !event->text().at(0).isPrint())
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::GroupSwitchModifier)
        return false;
    // Ctrl+Alt stands for AltGr on keyboards that send it so; with Ctrl alone a letter's text is
    // a control character, which no text widget types anyway.
    if (modifiers & Qt::ControlModifier)
        return false;
    return modifiers & (Qt::AltModifier | Qt::MetaModifier);
}

void ULCommandKeys::keepFromTyping(QWidget *field)
{
    if (field)
        field->installEventFilter(new CommandKeyFilter(field));
}
