#pragma once

#include "ULError.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A modal question or notice. Buttons are added in order; the answer is 1000 for the first
// button, 1001 for the second, and so on. Every alert of the program goes through run(), whose
// runner a test replaces to answer without a real box.
class ULAlert
{
public:
    // About: the program's own icon in place of a warning sign.
    enum Style { Informational, Warning, Critical, About };
    enum Response { FirstButton = 1000, SecondButton = 1001, ThirdButton = 1002 };

    Style style = Warning;
    QString messageText;
    QString informativeText;
    QStringList buttons; // empty: a single "OK"

    // Shows the alert, window-modal over `parent` when it is given, and returns the answer.
    int run(QWidget *parent = nullptr) const;

    // A warning box with the error's description.
    static void presentError(const ULError &error, QWidget *parent = nullptr);
    // The alert sound.
    static void beep();

    using Runner = std::function<int(const ULAlert &alert, QWidget *parent)>;
    using BeepRunner = std::function<void()>;
    // Tests: answer alerts (and count beeps) without showing anything. Null restores the boxes.
    static void setRunner(Runner runner);
    static void setBeepRunner(BeepRunner runner);
};
