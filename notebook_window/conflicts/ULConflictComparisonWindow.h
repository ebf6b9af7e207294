#pragma once

#include "ULWordDiff.h"

#include <QDialog>

class QLabel;
class QTextBrowser;

// Two versions of a page side by side, compared word by word: on each side, the words that only
// that version has are marked, so the writer sees what each computer wrote before choosing.
class ULConflictComparisonWindow : public QDialog
{
    Q_OBJECT

public:
    ULConflictComparisonWindow(const QString &pageTitle, const QString &leftTitle,
                               const QString &leftText, const QString &rightTitle,
                               const QString &rightText, QWidget *parent = nullptr,
                               ULWordDiff::LineBreaks lineBreaks = ULWordDiff::LineBreaks::Kept);

    QTextBrowser *leftView() const { return m_left; }
    QTextBrowser *rightView() const { return m_right; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *leftTitleLabel() const { return m_leftTitle; }
    QLabel *rightTitleLabel() const { return m_rightTitle; }
    const QList<ULWordDiff::Segment> &segments() const { return m_segments; }

    // One side of the comparison as HTML: the text both share, and the text of the kind only
    // this side has (Removed for the left, Added for the right) marked.
    static QString sideHTML(const QList<ULWordDiff::Segment> &segments, ULWordDiff::Kind own);

private:
    QList<ULWordDiff::Segment> m_segments;
    QTextBrowser *m_left = nullptr;
    QTextBrowser *m_right = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_leftTitle = nullptr;
    QLabel *m_rightTitle = nullptr;
};
