#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The bar above the page where the window tells of what it met by itself, in the background (a
// history that cannot be written, a journal, a page changed or gone on disk, a save that keeps
// failing). Unlike an alert it never takes the keyboard: the writer goes on typing in the page,
// and closes a notice with the mouse when it has been read. Several notices stack, one row each;
// a notice shown again under the same key replaces its row rather than adding one.
class ULNoticeBar : public QWidget
{
    Q_OBJECT

public:
    struct Action
    {
        QString title;
        std::function<void()> run;
    };

    explicit ULNoticeBar(QWidget *parent = nullptr);

    // Shows `text` under `key` (with a button for each action, clicked once then gone with the
    // notice), in place of what that key showed.
    void showNotice(const QString &key, const QString &text, const QList<Action> &actions = {});
    void dismiss(const QString &key);
    bool hasNotice(const QString &key) const;
    QString noticeText(const QString &key) const;
    // The keys shown, from the top.
    QStringList keys() const;
    // The notices' texts, from the top.
    QStringList texts() const;

signals:
    void noticesChanged();

private:
    QWidget *rowOf(const QString &key) const;
    void applyTheme();

    QVBoxLayout *m_rows = nullptr;
};
