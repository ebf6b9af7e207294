/*
 * Stacks keyed message rows in a vertical layout and shows the bar only while it holds at least
 * one. The layout is the sole record of what is displayed: each row carries its key as a property,
 * and lookups, replacement and listing all walk the layout. Showing or removing a row ends with
 * noticesChanged, emitted once the layout is up to date. Colours come from one style sheet on the
 * bar, rebuilt when the theme changes.
 */
#include "ULNoticeBar.h"

#include "ULLocalization.h"
#include "ULTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const KeyProperty = "ulNoticeKey";

// Nothing in a notice may take the keyboard from the page: not its text, not its buttons.
QPushButton *noticeButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

ULNoticeBar::ULNoticeBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noticeBar"));
    setFocusPolicy(Qt::NoFocus);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    hide();
    applyTheme();
    ULTheme::whenChanged(this, [this] { applyTheme(); });
}

void ULNoticeBar::applyTheme()
{
    // The colours of the read-only notice, on the rows rather than on their labels.
    QString sheet = ULTheme::noticeStyleSheet();
    // Done before the rules below are appended, since their own QLabel selectors must stay as
    // written.
    sheet.replace(QStringLiteral("QLabel"), QStringLiteral("QFrame#notice"));
    const ULThemePalette &palette = ULTheme::palette();
    sheet += QStringLiteral(" QFrame#notice QLabel { color: %1; }"
                            " QFrame#notice QPushButton { color: %1;"
                            " border: 1px solid %2; border-radius: 3px;"
                            " padding: 1px 8px; }")
                 .arg(palette.noticeInk.name(), palette.noticeEdge.name());
    setStyleSheet(sheet);
}

// Searches the layout rather than the child widgets, so a row taken out but still awaiting
// deletion is not found. Returns null for an unknown key.
QWidget *ULNoticeBar::rowOf(const QString &key) const
{
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget *row = m_rows->itemAt(i)->widget();
        if (row && row->property(KeyProperty).toString() == key)
            return row;
    }
    return nullptr;
}

void ULNoticeBar::showNotice(const QString &key, const QString &text, const QList<Action> &actions)
{
    auto *row = new QFrame(this);
    row->setObjectName(QStringLiteral("notice"));
    row->setProperty(KeyProperty, key);
    row->setFocusPolicy(Qt::NoFocus);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 5, 6, 5);
    line->setSpacing(8);
    auto *label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(ULTheme::systemFont(12));
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    line->addWidget(label, 1);
    for (const Action &action : actions) {
        QPushButton *button = noticeButton(action.title, row);
        button->setFont(ULTheme::systemFont(12));
        // The row goes first: what the action does may show this key's notice again.
        connect(button, &QPushButton::clicked, this, [this, key, run = action.run] {
            dismiss(key);
            if (run)
                run();
        });
        line->addWidget(button);
    }
    QPushButton *close = noticeButton(QStringLiteral("\u00D7"), row);
    close->setObjectName(QStringLiteral("closeNotice"));
    close->setToolTip(ULLocalizedString(QStringLiteral("Fermer ce message")));
    connect(close, &QPushButton::clicked, this, [this, key] { dismiss(key); });
    line->addWidget(close);

    // The new row takes the old one's slot: with keys a, b, c shown, showing b again keeps that
    // order.
    if (QWidget *old = rowOf(key)) {
        m_rows->replaceWidget(old, row);
        // Hidden at once, because the deferred deletion would otherwise leave it painted over the
        // bar until the event loop runs.
        old->hide();
        old->deleteLater();
    } else {
        m_rows->addWidget(row);
    }
    show();
    emit noticesChanged();
}

void ULNoticeBar::dismiss(const QString &key)
{
    QWidget *row = rowOf(key);
    if (!row)
        return;
    m_rows->removeWidget(row);
    row->hide();
    // A click on one of the row's own buttons leads here, so deleting it directly would destroy
    // the button while it is still emitting clicked.
    row->deleteLater();
    // The row has already left the layout, so removing the last one gives a count of 0 and hides
    // the bar.
    setVisible(m_rows->count() > 0);
    emit noticesChanged();
}

bool ULNoticeBar::hasNotice(const QString &key) const
{
    return rowOf(key) != nullptr;
}

QString ULNoticeBar::noticeText(const QString &key) const
{
    QWidget *row = rowOf(key);
    // The message is the row's only QLabel; the buttons are not labels. An unknown key gives a
    // null string.
    const QLabel *label = row ? row->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

QStringList ULNoticeBar::keys() const
{
    QStringList list;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget *row = m_rows->itemAt(i)->widget())
            list.append(row->property(KeyProperty).toString());
    }
    return list;
}

QStringList ULNoticeBar::texts() const
{
    QStringList list;
    for (const QString &key : keys())
        list.append(noticeText(key));
    return list;
}
