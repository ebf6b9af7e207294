/*
 * Checks a list of folders kept in the preferences under one key, the latest added first. Tests
 * fill it through addFolder or by writing the stored value straight, then read it back:
 * folderPaths gives the entries that are strings, while paths also counts the others. Paths are
 * compared once standardised and with links followed, so a folder reached by several names has one
 * entry after it is added. The stored value outlives a single test, so each one depends on the key
 * being removed first.
 */
#include "ULPreferences.h"
#include "ULRecentProjects.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_RecentProjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void emptyWhenMissing();
    void additions_data();
    void additions();
    void atMostTwoHundred();
    void removal_data();
    void removal();
    void singleEntrySurvivesTheSettingsFile();
    void nonStringEntries();
    void malformedValue();
    void linksLeadToOneEntry_data();
    void linksLeadToOneEntry();
};

void tst_RecentProjects::init()
{
    // Runs before every data row as well, otherwise the folders added by one row would show up in
    // the next one's list.
    ULPreferences::remove(QLatin1String(ULRecentProjects::PreferenceKey));
}

void tst_RecentProjects::emptyWhenMissing()
{
    QVERIFY(ULRecentProjects::paths().isEmpty());
    QVERIFY(ULRecentProjects::folderPaths().isEmpty());
}

void tst_RecentProjects::additions_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("most recent first") << QStringList{"/a", "/b"} << QStringList{"/b", "/a"};
    QTest::newRow("again moves to the front")
        << QStringList{"/a", "/b", "/a"} << QStringList{"/a", "/b"};
    // "/a/b/../c" is reduced to "/a/c" before the comparison, so the second addition finds it and
    // no second entry appears.
    QTest::newRow("standardised before comparing")
        << QStringList{"/a/b/../c", "/a/c"} << QStringList{"/a/c"};
    QTest::newRow("trailing slash and dot")
        << QStringList{"/a/./c/", "/a/c"} << QStringList{"/a/c"};
    QTest::newRow("letter case kept apart") << QStringList{"/A", "/a"} << QStringList{"/a", "/A"};
    // Adding doesn't ask whether the folder exists, so one that can't be reached for now can still
    // be listed.
    QTest::newRow("missing folders still listed")
        << QStringList{"/nulle/part"} << QStringList{"/nulle/part"};
}

void tst_RecentProjects::additions()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    for (const QString &path : added)
        ULRecentProjects::addFolder(path);
    QCOMPARE(ULRecentProjects::folderPaths(), expected);
}

void tst_RecentProjects::atMostTwoHundred()
{
    // One more than the limit: the list keeps 200 entries and drops the oldest, so it runs from
    // 201 down to 2 and "/carnets/1" is gone.
    for (int i = 1; i <= 201; ++i)
        ULRecentProjects::addFolder(u"/carnets/"_qs + QString::number(i));
    const QStringList urls = ULRecentProjects::folderPaths();
    QCOMPARE(urls.size(), 200);
    QCOMPARE(urls.first(), u"/carnets/201"_qs);
    QCOMPARE(urls.last(), u"/carnets/2"_qs);
}

void tst_RecentProjects::removal_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("present") << "/b" << QStringList{"/c", "/a"};
    QTest::newRow("standardised") << "/x/../b" << QStringList{"/c", "/a"};
    QTest::newRow("absent leaves the list") << "/z" << QStringList{"/c", "/b", "/a"};
}

void tst_RecentProjects::removal()
{
    QFETCH(QString, removed);
    QFETCH(QStringList, expected);
    for (const QString &p : {u"/a"_qs, u"/b"_qs, u"/c"_qs})
        ULRecentProjects::addFolder(p);
    ULRecentProjects::removeFolder(removed);
    QCOMPARE(ULRecentProjects::folderPaths(), expected);
}

void tst_RecentProjects::singleEntrySurvivesTheSettingsFile()
{
    // One entry with a comma in it is the hard case for a store that writes lists as
    // comma-separated text: it could come back as a plain string or as two paths.
    ULRecentProjects::addFolder(u"/seul, avec virgule"_qs);
    ULPreferences::sync();
    QCOMPARE(ULRecentProjects::folderPaths(), QStringList{u"/seul, avec virgule"_qs});
    ULRecentProjects::removeFolder(u"/seul, avec virgule"_qs);
    QVERIFY(ULRecentProjects::folderPaths().isEmpty());
}

void tst_RecentProjects::nonStringEntries()
{
    ULPreferences::setValue(QLatin1String(ULRecentProjects::PreferenceKey),
                            QVariantList{u"/a"_qs, 42, u"/b"_qs});
    QCOMPARE(ULRecentProjects::folderPaths(), (QStringList{u"/a"_qs, u"/b"_qs}));
    // folderPaths skips the number 42, but the stored list still has it, so the sizes are 2 and 3.
    // An addition has to build on the stored list, or the entry would be lost.
    QCOMPARE(ULRecentProjects::paths().size(), 3);
    // They stay in the stored list until pushed off its end.
    ULRecentProjects::addFolder(u"/c"_qs);
    QCOMPARE(ULRecentProjects::paths().size(), 4);
    QCOMPARE(ULRecentProjects::folderPaths(), (QStringList{u"/c"_qs, u"/a"_qs, u"/b"_qs}));
}

void tst_RecentProjects::malformedValue()
{
    // A value that isn't a list counts as an empty one, and the next addition replaces it with a
    // proper list.
    ULPreferences::setValue(QLatin1String(ULRecentProjects::PreferenceKey), 7);
    QVERIFY(ULRecentProjects::folderPaths().isEmpty());
    ULRecentProjects::addFolder(u"/a"_qs);
    QCOMPARE(ULRecentProjects::folderPaths(), QStringList{u"/a"_qs});
}

void tst_RecentProjects::linksLeadToOneEntry_data()
{
    // Names in a temporary folder: "Carnet" is a folder, "Lien" a link to it, "Lien du lien" a
    // link to the link, "Autre" another folder. `stored` are added in order, then `changed` is
    // added (+) or removed (-).
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QStringList>("expected");

    // Links are followed only to compare. What is stored is the path as given, so the entry
    // becomes "Lien" and not the folder it leads to.
    QTest::newRow("link added: replaces the real path, kept as given")
        << QStringList{"Carnet", "Autre"} << "+Lien" << QStringList{"Lien", "Autre"};
    QTest::newRow("real path added: replaces the link")
        << QStringList{"Lien du lien", "Autre"} << "+Carnet" << QStringList{"Carnet", "Autre"};
    // The list already holds the folder under two names. Adding a third must drop every entry that
    // leads there, not just the first one found.
    QTest::newRow("stored twice before: one entry left")
        << QStringList{"Carnet", "Autre", "Lien"} << "+Lien du lien"
        << QStringList{"Lien du lien", "Autre"};
    QTest::newRow("removed through a link")
        << QStringList{"Carnet", "Autre"} << "-Lien du lien" << QStringList{"Autre"};
    QTest::newRow("removed by its real path")
        << QStringList{"Lien", "Autre"} << "-Carnet" << QStringList{"Autre"};
}

void tst_RecentProjects::linksLeadToOneEntry()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, changed);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(u"Carnet"_qs)));
    QVERIFY(QDir().mkpath(dir.filePath(u"Autre"_qs)));
    QVERIFY(QFile::link(dir.filePath(u"Carnet"_qs), dir.filePath(u"Lien"_qs)));
    QVERIFY(QFile::link(dir.filePath(u"Lien"_qs), dir.filePath(u"Lien du lien"_qs)));
    // Written straight, as an older version may have left them.
    QStringList list;
    // Prepending gives the order that additions would: "Carnet" then "Autre" is stored with
    // "Autre" first.
    for (const QString &name : stored)
        list.prepend(dir.filePath(name));
    ULPreferences::setValue(QLatin1String(ULRecentProjects::PreferenceKey), list);

    const QString path = dir.filePath(changed.mid(1));
    if (changed.startsWith(u'+'))
        ULRecentProjects::addFolder(path);
    else
        ULRecentProjects::removeFolder(path);
    QStringList paths;
    for (const QString &name : expected)
        paths.append(dir.filePath(name));
    QCOMPARE(ULRecentProjects::folderPaths(), paths);
    // The three names lead to one folder, so they must all get the same answer: present after an
    // addition, absent after a removal, whichever name was used.
    for (const QString &name : {u"Carnet"_qs, u"Lien"_qs, u"Lien du lien"_qs})
        QCOMPARE(ULRecentProjects::containsFolder(dir.filePath(name)), changed.startsWith(u'+'));
    // Every row stores this other folder, which neither change may touch.
    QVERIFY(ULRecentProjects::containsFolder(dir.filePath(u"Autre"_qs)));
}

QTEST_GUILESS_MAIN(tst_RecentProjects)
#include "tst_recentprojects.moc"
