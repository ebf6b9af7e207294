// Takes snapshots of one page of a notebook as fast as it can until it is killed; the crash
// test kills it at random moments. Pages on disk are only read.
#include "ULHistory.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    ULHistory history(QString::fromLocal8Bit(argv[1]));
    const QString page = QStringLiteral("Personnages/Yann.md");
    // Each run begins from a text of its own: a run killed after its first snapshot must not
    // leave the next run's first snapshot equal to it, which would make no commit at all.
    QByteArray text = QByteArray("Yann garde le phare. ").repeated(2000) +
                      QByteArray::number(QRandomGenerator::system()->generate64()) + ' ';
    for (qint64 i = 0;; ++i) {
        text += QByteArray::number(i) + ' ';
        if (!history.snapshot({ULHistory::Change{page, text, false}}, QStringLiteral("autosave")))
            return 1;
        if (i == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
