/*
 * Builds the strip made of a message and four buttons, and switches it between its two kinds. A
 * click is passed on as one of the strip's own signals and changes nothing here: whoever listens
 * must act, then hide the strip or call showFor again. The style sheet is rebuilt at each change
 * of theme.
 */
#include "ULConflictNotice.h"

#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ULConflictNotice::ULConflictNotice(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("conflictNotice"));
    setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("conflictNoticeMessage"));
    m_message->setWordWrap(true);
    m_message->setFont(ULTheme::systemFont(12));
    m_message->setTextFormat(Qt::PlainText);
    row->addWidget(m_message, 1);
    // Makes a button whose click is forwarded to the signal given as a member pointer. Each call
    // adds to the end of the row, so the order of the calls is the order on screen.
    auto button = [this, row](const char *title, const char *name,
                              void (ULConflictNotice::*signal)()) {
        auto *b = new QPushButton(ULLocalizedString(QString::fromUtf8(title)), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setFont(ULTheme::systemFont(12));
        connect(b, &QPushButton::clicked, this, signal);
        row->addWidget(b);
        return b;
    };
    m_compare = button("Comparer", "conflictCompare", &ULConflictNotice::compareRequested);
    m_keepThis =
        button("Garder celle-ci", "conflictKeepThis", &ULConflictNotice::keepThisRequested);
    m_keepOther =
        button("Garder l'autre", "conflictKeepOther", &ULConflictNotice::keepOtherRequested);
    m_keepBoth =
        button("Garder les deux", "conflictKeepBoth", &ULConflictNotice::keepBothRequested);
    applyTheme();
    ULTheme::whenChanged(this, [this] { applyTheme(); });
    // There is no message yet: showFor sets one before it shows the strip.
    hide();
}

// May be called again while the strip is visible: the text and the visibility of the three keep
// buttons are set for either kind, so nothing stays from the previous one. Whether a button is
// enabled is not touched here and is left to the caller.
void ULConflictNotice::showFor(Kind kind, const QString &detail)
{
    m_kind = kind;
    if (kind == Kind::ConflictCopy) {
        const QString message = ULLocalizedString(
            QStringLiteral("Une autre version de cette page vient d'un autre ordinateur"));
        // Without a detail the line break is left out too, so the message does not end in an empty
        // line.
        m_message->setText(detail.isEmpty() ? message : message + u'\n' + detail);
    } else {
        m_message->setText(ULFormat(
            ULLocalizedString(QStringLiteral("Cette page est l'autre version de « %@ », gardée "
                                             "quand un autre programme l'a modifiée")),
            {detail}));
    }
    const bool copy = kind == Kind::ConflictCopy;
    m_keepThis->setVisible(copy);
    m_keepOther->setVisible(copy);
    m_keepBoth->setVisible(copy);
    show();
}

void ULConflictNotice::applyTheme()
{
    // The colours of the read-only notice, on the frame and everything in it.
    QString sheet = ULTheme::noticeStyleSheet();
    // The rule for labels in the shared sheet is renamed to apply to this frame. This must come
    // before the text below is added, or the new "QLabel {" rule would be renamed as well and the
    // message would lose its own colours.
    sheet.replace(QStringLiteral("QLabel {"), QStringLiteral("ULConflictNotice {"));
    const ULThemePalette &palette = ULTheme::palette();
    sheet += QStringLiteral("QLabel { color: %1; background: transparent; }"
                            "QPushButton { color: %1; background: %2;"
                            " border: 1px solid %3; border-radius: 4px;"
                            " padding: 2px 10px; }"
                            "QPushButton:pressed { background: %4; }")
                 .arg(palette.noticeInk.name(), palette.noticeButton.name(),
                      palette.noticeButtonEdge.name(), palette.noticeButtonPressed.name());
    setStyleSheet(sheet);
}
