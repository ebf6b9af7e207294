#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The notice above a page that has another version beside it: a sync tool's conflict copy made
// when two computers changed the page before they met, or the page this program set aside when
// another program changed the file under unsaved text. It only offers; the window does what the
// writer chose. Its buttons never take the keyboard, so the caret stays in the text.
class ULConflictNotice : public QFrame
{
    Q_OBJECT

public:
    enum class Kind {
        ConflictCopy, // the open page has a copy: compare, keep this, keep the other, keep both
        OtherVersion, // the open page is "Title (autre version)": compare it with "Title"
    };

    explicit ULConflictNotice(QWidget *parent = nullptr);

    // Shows the notice for `kind`: `detail` is the copy's line under the message, or the
    // original page's title.
    void showFor(Kind kind, const QString &detail);
    Kind kind() const { return m_kind; }

    QLabel *messageLabel() const { return m_message; }
    QPushButton *compareButton() const { return m_compare; }
    QPushButton *keepThisButton() const { return m_keepThis; }
    QPushButton *keepOtherButton() const { return m_keepOther; }
    QPushButton *keepBothButton() const { return m_keepBoth; }

signals:
    void compareRequested();
    void keepThisRequested();
    void keepOtherRequested();
    void keepBothRequested();

private:
    void applyTheme();

    Kind m_kind = Kind::ConflictCopy;
    QLabel *m_message = nullptr;
    QPushButton *m_compare = nullptr;
    QPushButton *m_keepThis = nullptr;
    QPushButton *m_keepOther = nullptr;
    QPushButton *m_keepBoth = nullptr;
};
