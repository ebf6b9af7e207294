#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;
class ULConflictComparisonWindow;
class ULConflictNotice;
class ULProjectWindowController;
class ULWindowHistory;

// The notebook window's side of another version of the open page: a sync tool's conflict copy
// beside it, or the page this program kept apart when another program changed the file. The
// notice above the page offers to compare and to keep this one, the other or both; nothing is
// thrown away before the writer chose.
class ULWindowConflicts : public QObject
{
    Q_OBJECT

public:
    ULWindowConflicts(ULProjectWindowController *controller, ULWindowHistory *history);

    // Made once, in the page's column above the editor.
    ULConflictNotice *buildNotice(QWidget *parent);
    ULConflictNotice *notice() const;
    // The comparison of the two versions while it is shown.
    ULConflictComparisonWindow *comparisonWindow() const;
    // Shows, or puts away, the notice for the page now open.
    void update();

    void compareVersions();
    void keepThisVersion();
    void keepOtherVersion();
    void keepBothVersions();

private:
    QString pendingConflictCopy() const;
    QString originalOfOtherVersion() const;
    bool trashConflictCopy(const QString &path);
    void conflictCopyResolved(const QString &path);

    ULProjectWindowController *m_controller;
    ULWindowHistory *m_history;
    QPointer<ULConflictNotice> m_notice;
    QPointer<ULConflictComparisonWindow> m_comparison;
    // The sidebar is rebuilt on the next pass, once for copies resolved together.
    QTimer *m_refreshTimer = nullptr;
};
