#pragma once

#include <QList>
#include <QString>

// Notebooks that no careful program would write: binary pages, broken encodings, odd line ends,
// huge pages and sections, files where folders belong, loops of links, impossible names and
// locked files. Used by tst_hostilenotebooks and, to look at by hand, by ul_hostile_corpus.
struct HostileNotebook
{
    QString name;   // the notebook's folder name
    QString folder; // its absolute path
    QString what;   // what is hostile in it, in a few words
    bool opens;     // whether opening it is expected to give a notebook (else a clean error)
};

namespace HostileCorpus {

// Writes every notebook under `root` (an existing, empty folder), together with the folder
// "dehors" outside them that some links point into. The contents are the same at every run.
QList<HostileNotebook> generate(const QString &root);
// The folder outside every notebook that links point into.
QString outsideFolder(const QString &root);
// Gives back the permissions that generate() took away, so that the corpus can be removed.
void unlock(const QString &root);
// As root, permission bits do not stop reads: the locked files read like any other.
bool runningAsRoot();

} // namespace HostileCorpus
