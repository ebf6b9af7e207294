/*
 * Sets up what the editor tests share: their main function, an editor in an active window, and
 * output that is easy to check. The macro puts the attribute and the environment in place before
 * it creates the application, then runs the test class. Preferences and the beep runner are
 * global, so what one test sets there reaches the next unless it is undone.
 */
#pragma once

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"

#include "ULTokenField.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <unistd.h>

// The browser engine wants its contexts shared before the application exists, and no sandbox
// when the tests run as root.
#define UL_EDITOR_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                               \
        if (geteuid() == 0)                                                                       \
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");                                \
        QApplication app(argc, argv);                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                  \
        TestClass test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&test, argc, argv);                                                   \
    }

// An editor in a window of its own, shown and active so that focus can be asserted.
struct ShownEditor
{
    // Owns the editor too, as its parent: the pointer below dies with the window.
    std::unique_ptr<QWidget> window;
    ULEditorView *editor = nullptr;

    explicit ShownEditor(bool previewVisible, QSize size = QSize(1000, 700))
    {
        // Written before the editor is built so that it starts with this value. It stays in the
        // preferences afterwards.
        ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), previewVisible);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        editor = new ULEditorView(window.get());
        layout->addWidget(editor);
        window->resize(size);
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
    }
};

// Counts alert sounds instead of playing them.
struct BeepCounter
{
    int count = 0;
    BeepCounter()
    {
        // The runner keeps the address of this counter, so the counter must not be copied or
        // moved, and two must not live at once: the first destroyed removes the runner.
        ULAlert::setBeepRunner([this] { ++count; });
    }
    ~BeepCounter() { ULAlert::setBeepRunner(nullptr); }
};

// Keeps a text of several lines on one line in a failure message.
inline QString visibleText(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

namespace QTest {
template <> inline char *toString(const ULTextRange &range)
{
    // QTest frees the text with delete[], which is what qstrdup() calls for. A range at 3 of
    // length 5 prints as (3, 5).
    return qstrdup(QByteArray("(" + QByteArray::number(range.location) + ", " +
                              QByteArray::number(range.length) + ")"));
}
} // namespace QTest
