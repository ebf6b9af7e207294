#include "ULPreferences.h"
#include "ULRecentProjects.h"

#include <QTest>

class tst_RecentProjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void emptyWhenMissing();
    void additions_data();
    void additions();
    void atMostFifteen();
    void removal_data();
    void removal();
    void singleEntrySurvivesTheSettingsFile();
    void nonStringEntries();
    void malformedValue();
};

void tst_RecentProjects::init()
{
    ULPreferences::remove(QLatin1String(ULRecentProjects::PreferenceKey));
}

void tst_RecentProjects::emptyWhenMissing()
{
    QVERIFY(ULRecentProjects::paths().isEmpty());
    QVERIFY(ULRecentProjects::URLs().isEmpty());
}

void tst_RecentProjects::additions_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("most recent first") << QStringList{"/a", "/b"} << QStringList{"/b", "/a"};
    QTest::newRow("again moves to the front")
        << QStringList{"/a", "/b", "/a"} << QStringList{"/a", "/b"};
    QTest::newRow("standardised before comparing")
        << QStringList{"/a/b/../c", "/a/c"} << QStringList{"/a/c"};
    QTest::newRow("trailing slash and dot") << QStringList{"/a/./c/", "/a/c"}
                                            << QStringList{"/a/c"};
    QTest::newRow("letter case kept apart") << QStringList{"/A", "/a"} << QStringList{"/a", "/A"};
    QTest::newRow("missing folders still listed")
        << QStringList{"/nulle/part"} << QStringList{"/nulle/part"};
}

void tst_RecentProjects::additions()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    for (const QString &path : added)
        ULRecentProjects::addURL(path);
    QCOMPARE(ULRecentProjects::URLs(), expected);
}

void tst_RecentProjects::atMostFifteen()
{
    for (int i = 1; i <= 16; ++i)
        ULRecentProjects::addURL(u"/carnets/"_qs + QString::number(i));
    const QStringList urls = ULRecentProjects::URLs();
    QCOMPARE(urls.size(), 15);
    QCOMPARE(urls.first(), u"/carnets/16"_qs);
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
        ULRecentProjects::addURL(p);
    ULRecentProjects::removeURL(removed);
    QCOMPARE(ULRecentProjects::URLs(), expected);
}

void tst_RecentProjects::singleEntrySurvivesTheSettingsFile()
{
    ULRecentProjects::addURL(u"/seul, avec virgule"_qs);
    ULPreferences::sync();
    QCOMPARE(ULRecentProjects::URLs(), QStringList{u"/seul, avec virgule"_qs});
    ULRecentProjects::removeURL(u"/seul, avec virgule"_qs);
    QVERIFY(ULRecentProjects::URLs().isEmpty());
}

void tst_RecentProjects::nonStringEntries()
{
    ULPreferences::setValue(QLatin1String(ULRecentProjects::PreferenceKey),
                            QVariantList{u"/a"_qs, 42, u"/b"_qs});
    QCOMPARE(ULRecentProjects::URLs(), (QStringList{u"/a"_qs, u"/b"_qs}));
    QCOMPARE(ULRecentProjects::paths().size(), 3);
    // They stay in the stored list until pushed off its end.
    ULRecentProjects::addURL(u"/c"_qs);
    QCOMPARE(ULRecentProjects::paths().size(), 4);
    QCOMPARE(ULRecentProjects::URLs(), (QStringList{u"/c"_qs, u"/a"_qs, u"/b"_qs}));
}

void tst_RecentProjects::malformedValue()
{
    ULPreferences::setValue(QLatin1String(ULRecentProjects::PreferenceKey), 7);
    QVERIFY(ULRecentProjects::URLs().isEmpty());
    ULRecentProjects::addURL(u"/a"_qs);
    QCOMPARE(ULRecentProjects::URLs(), QStringList{u"/a"_qs});
}

QTEST_GUILESS_MAIN(tst_RecentProjects)
#include "tst_recentprojects.moc"
