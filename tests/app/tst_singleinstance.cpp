#include "ULSingleInstance.h"

#include <QSignalSpy>
#include <QTest>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

#include <QLocalSocket>

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nobodyListening();
    void secondLaunchHandsItsPaths_data();
    void secondLaunchHandsItsPaths();
    void garbageIsIgnored();
    void onlyThisUserMayConnect();
};

void tst_SingleInstance::nobodyListening()
{
    QVERIFY(!ULSingleInstance::handOver({u"/a"_qs}, 200));
}

void tst_SingleInstance::secondLaunchHandsItsPaths_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("two folders") << QStringList{"/carnets/Le phare", "/carnets/Été, 1978/projet.md"};
    QTest::newRow("no path: bring to front") << QStringList{};
    QTest::newRow("line break in a name") << QStringList{"/carnets/a\nb"};
}

void tst_SingleInstance::secondLaunchHandsItsPaths()
{
    QFETCH(QStringList, paths);
    ULSingleInstance first;
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &ULSingleInstance::openRequested);
    // The second launch runs in another thread, as it would in another process, so that this
    // one's event loop answers it.
    bool handed = false;
    QThread *second = QThread::create([&] { handed = ULSingleInstance::handOver(paths); });
    second->start();
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(second->wait(5000));
    delete second;
    QVERIFY(handed);
    QCOMPARE(spy.at(0).at(0).toStringList(), paths);
}

void tst_SingleInstance::garbageIsIgnored()
{
    ULSingleInstance first;
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &ULSingleInstance::openRequested);
    QThread *second = QThread::create([] {
        QLocalSocket socket;
        socket.connectToServer(ULSingleInstance::serverName());
        socket.waitForConnected(2000);
        socket.write("{\"open\": [12, \"\", \"/vrai\"]}\nnot json\n");
        socket.waitForBytesWritten(2000);
        socket.waitForReadyRead(2000);
    });
    second->start();
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(second->wait(5000));
    delete second;
    QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{u"/vrai"_qs});
}

void tst_SingleInstance::onlyThisUserMayConnect()
{
    ULSingleInstance first;
    QVERIFY(first.listen());
    const QFileInfo socket(first.socketPath());
    QVERIFY2(socket.exists(), qPrintable(first.socketPath()));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(socket.permissions() & others, QFile::Permissions());
    QCOMPARE(socket.ownerId(), ::getuid());
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
