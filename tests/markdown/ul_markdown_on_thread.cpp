// Converts a line of Markdown on the main thread ("main") or on a thread of its own ("worker")
// and prints the HTML: tst_markdownfunctions checks that the second stops the program.
#include "ULMarkdown.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto convert = [] {
        const QString html = ULMarkdown::HTMLFromMarkdown(QStringLiteral("*un* **deux**"));
        std::fputs(html.toUtf8().constData(), stdout);
    };
    if (argc > 1 && qstrcmp(argv[1], "worker") == 0) {
        QThread *worker = QThread::create(convert);
        worker->start();
        worker->wait();
        delete worker;
    } else {
        convert();
    }
    return 0;
}
