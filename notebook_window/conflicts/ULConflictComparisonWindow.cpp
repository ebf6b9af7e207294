/*
 * Builds a dialog that sets two texts side by side and colours the words particular to each. The
 * constructor runs the word comparison once, and the one list of segments it yields feeds both
 * panes, through sideHTML, as well as the summary line under them. The texts, titles and counts
 * are not computed again afterwards, so another pair of texts needs another window.
 */
#include "ULConflictComparisonWindow.h"

#include "ULFormat.h"
#include "ULLocalization.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QTextBrowser *makeSide(const QString &name)
{
    auto *view = new QTextBrowser;
    view->setObjectName(name);
    view->setOpenLinks(false);
    return view;
}

// The other side follows at the same fraction of its length: the two texts differ in length,
// but a passage stays near its counterpart.
void followScroll(QTextBrowser *from, QTextBrowser *to)
{
    // The view `to` is the context of the connection, so the lambda is no longer called once that
    // view is destroyed.
    QObject::connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to, [from, to] {
        const QScrollBar *source = from->verticalScrollBar();
        QScrollBar *target = to->verticalScrollBar();
        // A text that fits in its view has a maximum of 0: there is no fraction to take, and the
        // division below would be by zero.
        if (source->maximum() <= 0)
            return;
        const double fraction = double(source->value()) / source->maximum();
        const QSignalBlocker block(target);
        // Adding 0.5 before the cut to int rounds to the nearest step: at 30 of 120 the fraction
        // is 0.25, which on a target maximum of 90 gives 22.5, so 23.
        target->setValue(int(fraction * target->maximum() + 0.5));
    });
}

} // namespace

QString ULConflictComparisonWindow::sideHTML(const QList<ULWordDiff::Segment> &segments,
                                             ULWordDiff::Kind own)
{
    const bool left = own == ULWordDiff::Kind::Removed;
    const QString open = left ? QStringLiteral("<span style=\"color: #7a2a00; background-color: "
                                               "#fde2c8;\">")
                              : QStringLiteral("<span style=\"color: #1e4f7a; background-color: "
                                               "#dcebfa;\">");
    // With pre-wrap the line breaks and runs of spaces of the page survive; HTML would otherwise
    // fold them into single spaces.
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap; font-size: 14px;\">");
    for (const ULWordDiff::Segment &segment : segments) {
        // A segment of the other side's kind matches neither branch and is left out. For "a" Same,
        // "b" Removed and "c" Added, the left side gets a and a marked b, the right side a and a
        // marked c. The text is escaped, so a "<" typed in the page shows as itself.
        if (segment.kind == ULWordDiff::Kind::Same)
            html += segment.text.toHtmlEscaped();
        else if (segment.kind == own)
            html += open + segment.text.toHtmlEscaped() + QStringLiteral("</span>");
    }
    return html + QStringLiteral("</div>");
}

ULConflictComparisonWindow::ULConflictComparisonWindow(const QString &pageTitle,
                                                       const QString &leftTitle,
                                                       const QString &leftText,
                                                       const QString &rightTitle,
                                                       const QString &rightText, QWidget *parent,
                                                       ULWordDiff::LineBreaks lineBreaks)
    : QDialog(parent), m_segments(ULWordDiff::compare(leftText, rightText, lineBreaks))
{
    setObjectName(QStringLiteral("ConflictComparisonWindow"));
    setWindowTitle(
        ULFormat(ULLocalizedString(QStringLiteral("Deux versions de « %@ »")), {pageTitle}));
    resize(1100, 680);

    m_left = makeSide(QStringLiteral("LeftVersion"));
    m_right = makeSide(QStringLiteral("RightVersion"));
    m_left->setHtml(sideHTML(m_segments, ULWordDiff::Kind::Removed));
    m_right->setHtml(sideHTML(m_segments, ULWordDiff::Kind::Added));
    followScroll(m_left, m_right);
    followScroll(m_right, m_left);

    auto *grid = new QGridLayout;
    m_leftTitle = new QLabel(leftTitle);
    m_rightTitle = new QLabel(rightTitle);
    for (QLabel *label : {m_leftTitle, m_rightTitle}) {
        label->setWordWrap(true);
        // Page titles, file names and tags end up in these labels: as plain text, markup in them
        // is shown as typed.
        label->setTextFormat(Qt::PlainText);
    }
    grid->addWidget(m_leftTitle, 0, 0);
    grid->addWidget(m_rightTitle, 0, 1);
    grid->addWidget(m_left, 1, 0);
    grid->addWidget(m_right, 1, 1);
    grid->setRowStretch(1, 1);

    const ULWordDiff::WordCounts counts = ULWordDiff::countWords(m_segments);
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("ComparisonSummary"));
    // The test is on the segments, not on the counts, and it also holds for an empty list: two
    // texts that give no segment are told to be the same.
    m_summary->setText(
        std::all_of(m_segments.cbegin(), m_segments.cend(),
                    [](const ULWordDiff::Segment &s) { return s.kind == ULWordDiff::Kind::Same; })
            ? ULLocalizedString(QStringLiteral("Les deux versions ont le même texte."))
            : ULFormat(ULLocalizedString(QStringLiteral(
                           "Mots propres à chaque version : %ld à gauche, %ld à droite.")),
                       {counts.removed, counts.added}));

    auto *buttons = new QDialogButtonBox;
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(ULLocalizedString(QStringLiteral("Fermer")));
    // The Close button has the reject role, so its click arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(m_summary);
    layout->addWidget(buttons);
}
