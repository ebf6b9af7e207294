/*
 * Builds a bar with a question and two buttons, hidden until offer() fills in the column width and
 * shows it. Either button hides the bar and then emits answered() with its own choice, so the bar
 * is already put away when the receiver acts.
 */
#include "ULJoinLinesOffer.h"

#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ULJoinLinesOffer::ULJoinLinesOffer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("joinLinesOffer"));
    // A subclass of plain QWidget draws a style sheet's background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setFont(ULTheme::systemFont(12));
    row->addWidget(m_text, 1);
    const auto button = [this, row](const QString &title, bool join) {
        auto *b = new QPushButton(title, this);
        // The bar comes up while the writer types: it never takes the keys.
        b->setFocusPolicy(Qt::NoFocus);
        // Marks which answer the button gives, readable from outside; the click itself uses the
        // captured value.
        b->setProperty("ulJoin", join);
        connect(b, &QPushButton::clicked, this, [this, join] {
            hide();
            emit answered(join);
        });
        row->addWidget(b);
    };
    button(ULLocalizedString("Joindre les lignes"), true);
    button(ULLocalizedString("Garder les retours"), false);
    hide();
}

// The text is made anew at each call, so a later offer shows its own width.
void ULJoinLinesOffer::offer(int width)
{
    m_text->setText(
        ULFormat(ULLocalizedString("Les pages du livre semblent coupées à %@ colonnes, comme "
                                   "d'autres éditeurs les écrivent. Joindre les lignes de chaque "
                                   "paragraphe dans l'aperçu et l'export ?"),
                 {width}));
    show();
}
