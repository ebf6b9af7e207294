// Writes the hostile notebooks of the reliability tests into a folder, to open them by hand in
// the program: ul_hostile_corpus FOLDER (an empty or new folder).
#include "HostileCorpus.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString root = QDir(args.at(1)).absolutePath();
    if (!QDir().mkpath(root) || !QDir(root).isEmpty()) {
        fprintf(stderr, "%s must be a new or empty folder\n", qPrintable(root));
        return 1;
    }
    for (const HostileNotebook &nb : HostileCorpus::generate(root))
        printf("%-20s %s\n", qPrintable(nb.name), qPrintable(nb.what));
    printf("Give the locked files their permissions back before removing the folder:\n"
           "  chmod -R u+rwx %s\n",
           qPrintable(root));
    return 0;
}
