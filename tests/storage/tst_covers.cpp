/*
 * Checks how ULProject finds, sets and removes the cover of a notebook, an image file named
 * "couverture" that lies in the notebook's folder. Each test builds its own temporary folders,
 * makes the call, then compares the folder's listing, and often the file bytes, with what should
 * remain. The `_data` functions supply rows to the test of the same name. The failure tests also
 * look at the ULError and at which covers survive, since the order of copying and removing decides
 * that.
 */
#include "ULErrorCode.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULTestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

class tst_Covers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test and each data row; refused() compares a French message,
    // so the language must be set first.
    void init() { ULLocalization::setCurrentLanguage(u"fr"_qs); }

    void find_data();
    void find();
    void removeAll();
    void set_data();
    void set();
    void setOwnCoverChangesNothing();
    void refused_data();
    void refused();
    void failedCopyKeepsOldCover();
    void failedRemovalCleansUp();
};

void tst_Covers::find_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("cover");

    QTest::newRow("none") << QStringList{"image.png"} << "";
    QTest::newRow("jpeg before png")
        << QStringList{"couverture.png", "couverture.jpg"} << "couverture.jpg";
    // By name, bmp would sort before tiff, so this row shows that the choice follows a ranking of
    // extensions, not the alphabet.
    QTest::newRow("bmp last") << QStringList{"couverture.bmp", "couverture.tiff"}
                              << "couverture.tiff";
    QTest::newRow("upper-case extension is not looked for") << QStringList{"couverture.PNG"} << "";
}

void tst_Covers::find()
{
    QFETCH(QStringList, files);
    QFETCH(QString, cover);
    QTemporaryDir dir;
    for (const QString &f : files)
        QVERIFY(writeBytes(dir.filePath(f), f.toUtf8()));
    const std::optional<QString> found = ULProject::coverImagePathOfNotebook(dir.path());
    // An empty `cover` in the row means that no cover is expected; otherwise the full path inside
    // the folder must come back.
    QCOMPARE(found.value_or(QString()), cover.isEmpty() ? QString() : dir.filePath(cover));
}

void tst_Covers::removeAll()
{
    QTemporaryDir dir;
    for (const QString &f : {u"couverture.png"_qs, u"couverture.jpg"_qs, u"autre.png"_qs})
        QVERIFY(writeBytes(dir.filePath(f), "x"));
    QVERIFY(ULProject::removeCoverImageOfNotebook(dir.path()));
    QCOMPARE(entries(dir.path()), QStringList{u"autre.png"_qs});
    // With no cover left to remove, the call must still succeed.
    QVERIFY(ULProject::removeCoverImageOfNotebook(dir.path()));
}

void tst_Covers::set_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    // The extension is lowered but otherwise kept: "Photo.JPEG" becomes "couverture.jpeg", not
    // "couverture.jpg". The old png has another name, so it has to be removed separately.
    QTest::newRow("upper-case JPEG replaces a png")
        << "Photo.JPEG" << QStringList{"couverture.png", "projet.md"}
        << QStringList{"couverture.jpeg", "projet.md"};
    QTest::newRow("first cover") << "phare.gif" << QStringList{"projet.md"}
                                 << QStringList{"couverture.gif", "projet.md"};
    // The listing is the same before and after here; only the byte comparison in set() shows that
    // the image was replaced.
    QTest::newRow("same extension replaced")
        << "b.png" << QStringList{"couverture.png"} << QStringList{"couverture.png"};
}

void tst_Covers::set()
{
    QFETCH(QString, source);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QTemporaryDir notebook;
    QTemporaryDir elsewhere;
    for (const QString &f : before)
        QVERIFY(writeBytes(notebook.filePath(f), "ancien"));
    const QString image = elsewhere.filePath(source);
    QVERIFY(writeBytes(image, "nouvelle image"));
    ULError error;
    QVERIFY2(ULProject::setCoverImageFromPath(image, notebook.path(), &error),
             qPrintable(error.description));
    QCOMPARE(entries(notebook.path()), after);
    // Dereferencing the optional relies on the listing check above, as each `after` list holds a
    // cover.
    QCOMPARE(readBytes(*ULProject::coverImagePathOfNotebook(notebook.path())),
             QByteArray("nouvelle image"));
    // The source is never moved or changed.
    QCOMPARE(readBytes(image), QByteArray("nouvelle image"));
}

void tst_Covers::setOwnCoverChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"couverture.png"_qs), "moi"));
    QVERIFY(writeBytes(dir.filePath(u"couverture.jpg"_qs), "autre"));
    // The source is already a cover of this notebook, so the call succeeds and even the other
    // cover, the jpg, stays.
    QVERIFY(ULProject::setCoverImageFromPath(dir.filePath(u"couverture.png"_qs), dir.path()));
    QCOMPARE(entries(dir.path()), (QStringList{u"couverture.jpg"_qs, u"couverture.png"_qs}));
}

void tst_Covers::refused_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("webp") << "image.webp";
    QTest::newRow("no extension") << "image";
    // Only the last extension counts: this name contains "png" but ends in "txt".
    QTest::newRow("dot file") << ".png.txt";
}

void tst_Covers::refused()
{
    QFETCH(QString, source);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"couverture.png"_qs), "ancien"));
    // The source really exists, so the refusal comes from its type and not from a missing file.
    QVERIFY(writeBytes(dir.filePath(source), "x"));
    ULError error;
    QVERIFY(!ULProject::setCoverImageFromPath(dir.filePath(source), dir.path(), &error));
    QCOMPARE(error.domain, QLatin1String(ULErrorDomain));
    QCOMPARE(error.code, int(ULErrorCode::ImageTypeNotAccepted));
    QCOMPARE(error.description,
             u"Ce fichier n'est pas une image reconnue (JPEG, PNG, GIF, TIFF ou BMP)."_qs);
    QCOMPARE(readBytes(dir.filePath(u"couverture.png"_qs)), QByteArray("ancien"));
}

void tst_Covers::failedCopyKeepsOldCover()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"couverture.png"_qs), "ancien"));
    ULError error;
    QVERIFY(
        !ULProject::setCoverImageFromPath(dir.filePath(u"absente.jpg"_qs), dir.path(), &error));
    // The jpg extension is an accepted one, so the failure comes from the absent source and
    // carries the system's errno value. The old png must outlive it, which means that no cover may
    // be removed before the copy has succeeded.
    QCOMPARE(error.code, ENOENT);
    QCOMPARE(entries(dir.path()), QStringList{u"couverture.png"_qs});
}

void tst_Covers::failedRemovalCleansUp()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    // A folder named like a cover cannot be deleted as a file.
    QVERIFY(QDir().mkpath(dir.filePath(u"couverture.jpg"_qs)));
    QVERIFY(writeBytes(elsewhere.filePath(u"neuve.png"_qs), "image"));
    ULError error;
    QVERIFY(!ULProject::setCoverImageFromPath(elsewhere.filePath(u"neuve.png"_qs), dir.path(),
                                              &error));
    // The copy succeeded and the removal of the old cover then failed, so a false result does not
    // mean that the folder is unchanged.
    QCOMPARE(error.code, EISDIR);
    // The new cover is in place all the same, and no temporary copy is left behind.
    QCOMPARE(entries(dir.path()), (QStringList{u"couverture.jpg"_qs, u"couverture.png"_qs}));
    QCOMPARE(readBytes(dir.filePath(u"couverture.png"_qs)), QByteArray("image"));

    // A folder standing at the new cover's own name: the old cover stays.
    QTemporaryDir other;
    QVERIFY(writeBytes(other.filePath(u"couverture.jpg"_qs), "ancienne"));
    QVERIFY(QDir().mkpath(other.filePath(u"couverture.png"_qs)));
    // Here the failure comes earlier, when the new cover is put in place, so the removal of the
    // jpg must not be reached.
    QVERIFY(!ULProject::setCoverImageFromPath(elsewhere.filePath(u"neuve.png"_qs), other.path(),
                                              &error));
    QCOMPARE(entries(other.path()), (QStringList{u"couverture.jpg"_qs, u"couverture.png"_qs}));
    QCOMPARE(readBytes(other.filePath(u"couverture.jpg"_qs)), QByteArray("ancienne"));
}

// Runs the tests on a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_Covers)
#include "tst_covers.moc"
