#pragma once

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULFileBrowser.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULQuietPreview.h"
#include "ULSidebarModel.h"
#include "ULSidebarRowDelegate.h"
#include "ULSidebarView.h"
#include "ULTestFiles.h"
#include "ULTokenField.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <sys/stat.h>

#include <memory>

// A notebook window over a copy of the example notebook, and what the window told the user.
namespace WindowTest {

// The preview stands in for the web engine: the window's tests are about files and the tree.
using QuietPreview = ULQuietPreview;

struct ShownAlert
{
    QString message;
    QString information;
    QStringList buttons;
};

// Every alert of the window is recorded and answered with the next of `answers` (the first
// button when none is left).
struct AlertRecorder
{
    QList<ShownAlert> shown;
    QList<int> answers;
    int beeps = 0;
    QStringList revealed;

    AlertRecorder()
    {
        ULAlert::setRunner([this](const ULAlert &alert, QWidget *) {
            shown.append({alert.messageText, alert.informativeText, alert.buttons});
            return answers.isEmpty() ? int(ULAlert::FirstButton) : answers.takeFirst();
        });
        ULAlert::setBeepRunner([this] { ++beeps; });
        ULFileBrowser::setRunner([this](const QString &path) { revealed.append(path); });
    }
    ~AlertRecorder()
    {
        ULAlert::setRunner(nullptr);
        ULAlert::setBeepRunner(nullptr);
        ULFileBrowser::setRunner(nullptr);
    }
    QStringList messages() const
    {
        QStringList list;
        for (const ShownAlert &alert : shown)
            list.append(alert.message);
        return list;
    }
};

// Types the text into the widget key by key; letters outside ASCII arrive as a keyboard layout
// would send them, as text without a key code.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

inline void setUpApplication()
{
    ULEditorView::setPreviewFactory([](QWidget *parent) { return new QuietPreview(parent); });
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

// The shared file helpers, under the names these tests have always used.
using ULTestFiles::copyTree;
using ULTestFiles::entries;
using ULTestFiles::readBytes;
using ULTestFiles::writeBytes;

// Changes with every write of the file, even one of the same bytes (writes are atomic
// replacements, so the inode changes too).
inline QString fileStamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1:%2.%3")
        .arg(info.st_ino)
        .arg(qlonglong(info.st_mtim.tv_sec))
        .arg(qlonglong(info.st_mtim.tv_nsec));
}

// A window over a fresh copy of the example notebook (or of an empty new one).
class Fixture
{
public:
    enum Kind { Example, NewNotebook };

    explicit Fixture(Kind kind = Example)
    {
        folder = dir.path() + QStringLiteral("/Le Phare");
        if (kind == Example) {
            QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), folder));
        } else {
            QVERIFY(ULProject::createNotebook(folder, QStringLiteral("Carnet neuf")));
        }
    }

    // Builds the window; `show` also brings it up and waits until it is the active window.
    ULProjectWindowController *open(bool show = true)
    {
        ULError error;
        std::unique_ptr<ULProject> project = ULProject::openNotebook(folder, &error);
        if (!project)
            qWarning("cannot open %s: %s", qPrintable(folder), qPrintable(error.description));
        controller = std::make_unique<ULProjectWindowController>(std::move(project));
        if (show) {
            controller->showWindow();
            if (!QTest::qWaitForWindowActive(controller->window()))
                qWarning("the notebook window did not become active");
            // Coming to the front refreshes the sidebar on the next pass; let it happen now.
            QTest::qWait(10);
        }
        return controller.get();
    }

    QString path(const QString &relative) const { return folder + u'/' + relative; }

    ULSidebarView *outline() const { return controller->sidebar()->outlineView(); }
    ULSidebarModel *model() const { return controller->sidebar()->model(); }

    // The rows shown, indented by two spaces a level, with the collapsed children left out.
    QStringList visibleRows() const
    {
        QStringList rows;
        appendRows(QModelIndex(), 0, &rows);
        return rows;
    }

    // The first row whose text is `text` (exactly), searched depth first.
    QModelIndex rowNamed(const QString &text, const QModelIndex &under = QModelIndex()) const
    {
        for (int row = 0; row < model()->rowCount(under); ++row) {
            const QModelIndex index = model()->index(row, 0, under);
            if (index.data().toString() == text)
                return index;
            const QModelIndex found = rowNamed(text, index);
            if (found.isValid())
                return found;
        }
        return {};
    }
    QModelIndex sectionRow(ULSection section) const
    {
        return model()->index(ULSectionIndex(section), 0);
    }
    QModelIndex tagSectionRow() const { return model()->index(5, 0); }
    QModelIndex tagRow(const QString &name) const
    {
        const QModelIndex tags = tagSectionRow();
        for (int row = 0; row < model()->rowCount(tags); ++row) {
            const QModelIndex index = model()->index(row, 0, tags);
            if (index.data().toString().startsWith(QStringLiteral("# ") + name + u' '))
                return index;
        }
        return {};
    }

    QString selectedText() const { return outline()->selectedIndex().data().toString(); }

    void click(const QModelIndex &index)
    {
        outline()->scrollTo(index);
        QTest::mouseClick(outline()->viewport(), Qt::LeftButton, {},
                          outline()->visualRect(index).center());
    }
    void clickRow(const QString &text)
    {
        const QModelIndex index = rowNamed(text);
        QVERIFY2(index.isValid(), qPrintable(text));
        click(index);
    }
    void clickAddButton(ULSection section)
    {
        const QRect cell = outline()->visualRect(sectionRow(section));
        QTest::mouseClick(outline()->viewport(), Qt::LeftButton, {},
                          ULSidebarRowDelegate::addButtonRect(cell).center());
    }

    ULPageTextView *textView() const { return controller->editorView()->textView(); }
    QString editorText() const { return controller->editorView()->text(); }
    // Types at the end of the page text, as the user would after clicking there.
    void typeAtEnd(const QString &text)
    {
        textView()->setFocus();
        textView()->moveCursor(QTextCursor::End);
        typeText(textView(), text);
    }
    void typeAtStart(const QString &text)
    {
        textView()->setFocus();
        textView()->moveCursor(QTextCursor::Start);
        typeText(textView(), text);
    }

    QLineEdit *tagEntry() const
    {
        return controller->editorView()->tagField()->findChild<QLineEdit *>();
    }
    // Types a tag into the tag field and ends it with Return.
    void typeTag(const QString &tag)
    {
        QLineEdit *entry = tagEntry();
        entry->setFocus();
        typeText(entry, tag);
        QTest::keyClick(entry, Qt::Key_Return);
    }

    // The title editor of the sidebar, while one is open.
    QLineEdit *titleEditor() const { return outline()->viewport()->findChild<QLineEdit *>(); }

    // The controller, or the part of it that answers the command, as the responder chain
    // finds them: the controller first, then its children that take commands.
    QObject *commandTarget(const char *action) const
    {
        const QByteArray slot = QByteArray(action) + "()";
        if (controller->metaObject()->indexOfMethod(slot.constData()) >= 0)
            return controller.get();
        for (QObject *part : controller->children()) {
            if (part->property("ulCommands").toBool() &&
                part->metaObject()->indexOfMethod(slot.constData()) >= 0)
                return part;
        }
        return controller.get();
    }
    // Sends one of the window's menu items, as the menu bar does.
    void send(const char *action)
    {
        if (isEnabled(action))
            QMetaObject::invokeMethod(commandTarget(action), action);
    }
    bool isEnabled(const char *action) const
    {
        QAction item;
        item.setProperty("ulAction", QByteArray(action));
        // The controller gives the answer of the part that takes the item.
        return controller->validateMenuItem(&item);
    }

    // Takes the window away from the front and gives it back, as switching to another program
    // and returning does.
    void switchAwayAndBack(const std::function<void()> &whileAway = {})
    {
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        if (whileAway)
            whileAway();
        controller->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(controller->window()));
        // The refresh runs on the next pass of the event loop.
        QTest::qWait(20);
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<ULProjectWindowController> controller;

private:
    void appendRows(const QModelIndex &parent, int depth, QStringList *rows) const
    {
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            const QModelIndex index = model()->index(row, 0, parent);
            rows->append(QString(depth * 2, u' ') + index.data().toString());
            if (outline()->isExpanded(index))
                appendRows(index, depth + 1, rows);
        }
    }
};

} // namespace WindowTest
