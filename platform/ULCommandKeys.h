#pragma once

class QKeyEvent;
class QWidget;

// Keys that carry a letter only because a command modifier is held. On Linux, Alt with a letter
// is how a menu is reached from the keyboard (Alt+F, Alt+E): when no shortcut takes it, Qt hands
// it to the focused field with its letter as text, and a text widget would type it. AltGr is
// no such modifier: it is how a keyboard types "€", "@" or "{" (AZERTY AltGr+é), and X11 reports
// it as the group switch, never as Alt.
namespace ULCommandKeys {

// Whether the key press holds Alt or the logo key, not AltGr, and so must never insert its text.
bool isCommandLetter(const QKeyEvent *event);

// Makes `field` (a line edit, a text box) let such keys go on to its window, untyped. The filter
// is a child of the field and goes with it.
void keepFromTyping(QWidget *field);

} // namespace ULCommandKeys
