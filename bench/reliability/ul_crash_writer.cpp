// The saving side of the crash loop (crash_loop.sh): saves two pages of a notebook again and
// again, alternating an old and a new text of a few hundred kilobytes, until it is killed; and,
// after a kill, checks that every page is still exactly one of the two texts and that no listing
// shows a temporary file.
//
//   ul_crash_writer setup NOTEBOOK   makes the notebook and its two pages, holding the old text
//   ul_crash_writer loop NOTEBOOK    saves forever; prints "ready" once, then "." after each save
//   ul_crash_writer loop-in-place NOTEBOOK   the same with plain truncating writes, which
//                                    shows that the check does catch torn pages
//   ul_crash_writer check NOTEBOOK   prints "ok old=N new=N leftovers=N" (exit 0) or what is wrong
//                                    (exit 1); hidden leftovers are counted, then removed
#include "ULLocalization.h"
#include "ULProject.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace {

// Two texts that differ on every line and in length, with accented letters, so that any mixture
// of them, a cut inside a character, or a truncated file compares unequal to both.
QString pageText(bool isNew)
{
    static const char *const Words[] = {
        "la",    "marée",  "montait", "sur",   "l'île",   "où", "Anne", "guettait", "le",
        "phare", "éteint", "depuis",  "l'été", "dernier", "et", "Yann", "ramait",   "vers"};
    QString text = isNew ? u"# Le retour\n\n"_qs : u"# La fuite\n\n"_qs;
    const int lines = isNew ? 5200 : 3700;
    for (int line = 0; line < lines; ++line) {
        text += isNew ? u"Nouvelle ligne %1 :"_qs.arg(line) : u"Ancienne ligne %1 :"_qs.arg(line);
        for (int w = 0; w < 8; ++w) {
            text += u' ';
            text += QString::fromUtf8(Words[(line * 7 + w * (isNew ? 5 : 3)) % 18]);
        }
        text += (line % 9 == 8) ? u"\n\n"_qs : u"\n"_qs;
    }
    return text;
}

struct Pages
{
    ULProjectItemPtr chapter;
    ULProjectItemPtr note;
};

Pages pagesOf(const ULProject &project)
{
    const QString book = project.pathForSection(ULSection::Book);
    const QString notes = project.pathForSection(ULSection::Notes);
    return {ULProjectItem::itemWithPath(book + u"/01 - La fuite.md"_qs, ULSection::Book),
            ULProjectItem::itemWithPath(notes + u"/Journal de bord.md"_qs, ULSection::Notes)};
}

void say(const char *text)
{
    // Unbuffered: the process dies by SIGKILL and never flushes stdio.
    const size_t length = strlen(text);
    if (::write(STDOUT_FILENO, text, length) < 0) {
        // Nobody is listening any more; the loop goes on until it is killed.
    }
}

int setup(const QString &folder)
{
    ULError error;
    const std::unique_ptr<ULProject> project =
        ULProject::createNotebook(folder, u"Carnet sous tension"_qs, &error);
    if (!project) {
        fprintf(stderr, "cannot create the notebook: %s\n", qPrintable(error.description));
        return 1;
    }
    const Pages pages = pagesOf(*project);
    const QString old = pageText(false);
    // The first chapter that a new notebook gets is replaced by the page under test.
    for (const ULProjectItemPtr &item : project->itemsInSection(ULSection::Book))
        QFile::remove(item->filePath());
    if (!pages.chapter->writeContents(old, &error) || !pages.note->writeContents(old, &error)) {
        fprintf(stderr, "cannot write the pages: %s\n", qPrintable(error.description));
        return 1;
    }
    return 0;
}

// What an editor that rewrites the file in place would do; only here to prove the check.
bool writeInPlace(const ULProjectItem &page, const QString &text)
{
    QFile file(page.filePath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) >= 0 && file.flush();
}

int loop(const QString &folder, bool inPlace)
{
    ULError error;
    const std::unique_ptr<ULProject> project = ULProject::openNotebook(folder, &error);
    if (!project) {
        fprintf(stderr, "cannot open the notebook: %s\n", qPrintable(error.description));
        return 1;
    }
    const Pages pages = pagesOf(*project);
    const QString texts[2] = {pageText(false), pageText(true)};
    say("ready\n");
    for (quint64 i = 1;; ++i) {
        const QString &text = texts[i % 2];
        for (const ULProjectItemPtr &page : {pages.chapter, pages.note}) {
            const bool saved =
                inPlace ? writeInPlace(*page, text) : page->writeContents(text, &error);
            if (!saved) {
                fprintf(stderr, "save failed: %s\n", qPrintable(error.description));
                return 1;
            }
            say(".");
        }
    }
}

int check(const QString &folder)
{
    ULError error;
    const std::unique_ptr<ULProject> project = ULProject::openNotebook(folder, &error);
    if (!project) {
        printf("the notebook no longer opens: %s\n", qPrintable(error.description));
        return 1;
    }
    const Pages pages = pagesOf(*project);
    const QByteArray old = pageText(false).toUtf8();
    const QByteArray renewed = pageText(true).toUtf8();
    int oldCount = 0;
    int newCount = 0;
    bool sound = true;
    for (const ULProjectItemPtr &page : {pages.chapter, pages.note}) {
        QFile file(page->filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            printf("%s is gone: %s\n", qPrintable(page->filePath()),
                   qPrintable(file.errorString()));
            sound = false;
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (bytes == old) {
            ++oldCount;
        } else if (bytes == renewed) {
            ++newCount;
        } else if (bytes.isEmpty()) {
            printf("EMPTY page %s\n", qPrintable(page->filePath()));
            sound = false;
        } else {
            qsizetype same = 0;
            const QByteArray &closer = bytes.startsWith(renewed.left(16)) ? renewed : old;
            while (same < bytes.size() && same < closer.size() && bytes[same] == closer[same])
                ++same;
            printf("MIXTURE in %s: %lld bytes, equal to the %s text for %lld bytes\n",
                   qPrintable(page->filePath()), qlonglong(bytes.size()),
                   &closer == &renewed ? "new" : "old", qlonglong(same));
            sound = false;
        }
    }

    const QStringList expected{pages.chapter->filePath(), pages.note->filePath()};
    int leftovers = 0;
    for (const ULSection section : ULAllSections) {
        for (const ULProjectItemPtr &item : project->itemsInSection(section)) {
            if (!expected.contains(item->filePath())) {
                printf("LISTED a file that is no page: %s\n", qPrintable(item->filePath()));
                sound = false;
            }
        }
        QDir dir(project->pathForSection(section));
        const QStringList hidden =
            dir.entryList({u".*"_qs}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : hidden) {
            ++leftovers;
            QFile::remove(dir.filePath(name));
        }
    }
    if (!sound)
        return 1;
    printf("ok old=%d new=%d leftovers=%d\n", oldCount, newCount, leftovers);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        fprintf(stderr, "usage: %s setup|loop|loop-in-place|check NOTEBOOK\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(args.at(2)).absolutePath();
    if (args.at(1) == u"setup")
        return setup(folder);
    if (args.at(1) == u"loop")
        return loop(folder, false);
    if (args.at(1) == u"loop-in-place")
        return loop(folder, true);
    if (args.at(1) == u"check")
        return check(folder);
    fprintf(stderr, "unknown command %s\n", qPrintable(args.at(1)));
    return 2;
}
