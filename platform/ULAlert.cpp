/*
 * Shows an alert as a modal message box and returns the chosen button's position counted from
 * 1000, unless a replacement runner is set, which then gives the answer. The runners are shared by
 * the whole program and looked up at each call, so setting or clearing one takes effect from the
 * next alert or beep.
 */
#include "ULAlert.h"

#include "ULLocalization.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Returned by reference, so that setRunner() assigns to the very object run() reads.
ULAlert::Runner &runner()
{
    static ULAlert::Runner r;
    return r;
}

ULAlert::BeepRunner &beepRunner()
{
    static ULAlert::BeepRunner r;
    return r;
}

int runMessageBox(const ULAlert &alert, QWidget *parent)
{
    QMessageBox box(parent);
    switch (alert.style) {
    case ULAlert::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case ULAlert::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case ULAlert::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case ULAlert::About:
        box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
        break;
    }
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    const QStringList titles = alert.buttons.isEmpty()
                                   ? QStringList{ULLocalizedString(QStringLiteral("OK"))}
                                   : alert.buttons;
    // Kept in the order of the titles, because the box lays its buttons out by role and platform.
    QList<QAbstractButton *> added;
    for (int i = 0; i < titles.size(); ++i) {
        // The first button is the default one; a second one (the usual cancel) answers Escape.
        const QMessageBox::ButtonRole role = i == 0   ? QMessageBox::AcceptRole
                                             : i == 1 ? QMessageBox::RejectRole
                                                      : QMessageBox::ActionRole;
        QPushButton *button = box.addButton(titles.at(i), role);
        if (i == 0)
            box.setDefaultButton(button);
        added.append(button);
    }
    // A lone button has the accept role, so it is named as Escape's: dismissing the box then
    // counts as pressing it.
    if (titles.size() == 1)
        box.setEscapeButton(added.first());
    box.exec();
    const qsizetype index = added.indexOf(box.clickedButton());
    // The third button has index 2 and gives 1002. If the clicked button is not in the list, the
    // answer is the second button's, 1001, or 1000 when there is only one.
    return ULAlert::FirstButton + int(index < 0 ? (titles.size() > 1 ? 1 : 0) : index);
}

} // namespace

int ULAlert::run(QWidget *parent) const
{
    if (runner())
        return runner()(*this, parent);
    return runMessageBox(*this, parent);
}

void ULAlert::presentError(const ULError &error, QWidget *parent)
{
    ULAlert alert;
    alert.style = Warning;
    alert.messageText = error.description;
    alert.run(parent);
}

void ULAlert::beep()
{
    if (beepRunner())
        beepRunner()();
    else
        QApplication::beep();
}

void ULAlert::setRunner(Runner r)
{
    runner() = std::move(r);
}

void ULAlert::setBeepRunner(BeepRunner r)
{
    beepRunner() = std::move(r);
}
