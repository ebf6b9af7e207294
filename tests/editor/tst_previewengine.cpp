#include "EditorTestSupport.h"
#include "ULLitePreview.h"
#include "ULPreviewEngine.h"

#include <QFile>

namespace {

// Whether a library whose path contains `name` is mapped into this process.
bool isMapped(const char *name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(name);
}

} // namespace

Q_DECLARE_METATYPE(ULPreviewEngine::Kind)

class TestPreviewEngine : public QObject
{
    Q_OBJECT

private slots:
    void automaticChoice_data();
    void automaticChoice();
    void storedChoice_data();
    void storedChoice();
    void lightEngineNeverLoadsTheWebEngine();
};

void TestPreviewEngine::automaticChoice_data()
{
    using Kind = ULPreviewEngine::Kind;
    QTest::addColumn<quint64>("memory");
    QTest::addColumn<bool>("webBuilt");
    QTest::addColumn<Kind>("kind");
    const quint64 gigabyte = quint64(1) << 30;
    QTest::newRow("2 GB") << 2 * gigabyte << true << Kind::Light;
    QTest::newRow("just under 4 GB") << 4 * gigabyte - 1 << true << Kind::Light;
    QTest::newRow("4 GB") << 4 * gigabyte << true << Kind::Web;
    QTest::newRow("16 GB") << 16 * gigabyte << true << Kind::Web;
    QTest::newRow("16 GB, built without the web engine") << 16 * gigabyte << false << Kind::Light;
    QTest::newRow("memory unknown") << quint64(0) << true << Kind::Web;
}

void TestPreviewEngine::automaticChoice()
{
    QFETCH(quint64, memory);
    QFETCH(bool, webBuilt);
    QFETCH(ULPreviewEngine::Kind, kind);
    QCOMPARE(ULPreviewEngine::automaticKind(memory, webBuilt), kind);
}

void TestPreviewEngine::storedChoice_data()
{
    using Kind = ULPreviewEngine::Kind;
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<Kind>("kind");
    const Kind automatic = ULPreviewEngine::automaticKind(ULPreviewEngine::physicalMemory(),
                                                          ULPreviewEngine::isWebEngineBuilt());
    QTest::newRow("light") << QVariant(QStringLiteral("light")) << Kind::Light;
    QTest::newRow("web") << QVariant(QStringLiteral("web"))
                         << (ULPreviewEngine::isWebEngineBuilt() ? Kind::Web : Kind::Light);
    QTest::newRow("absent") << QVariant() << automatic;
    QTest::newRow("a name of no engine") << QVariant(QStringLiteral("gecko")) << automatic;
}

void TestPreviewEngine::storedChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(ULPreviewEngine::Kind, kind);
    const QString key = QLatin1String(ULPreviewEngine::PreferenceKey);
    if (stored.isValid())
        ULPreferences::setValue(key, stored);
    else
        ULPreferences::remove(key);
    QCOMPARE(ULPreviewEngine::chosenKind(), kind);
}

void TestPreviewEngine::lightEngineNeverLoadsTheWebEngine()
{
    ULPreferences::setValue(QLatin1String(ULPreviewEngine::PreferenceKey),
                            QStringLiteral("light"));
    ShownEditor shown(true);
    shown.editor->setText(QStringLiteral("# Titre\n\nUn paragraphe."), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(shown.editor->isPreviewLoaded(), 10000);
    QVERIFY(qobject_cast<ULLitePreview *>(shown.editor->preview()));
    QVERIFY(!isMapped("libQt6WebEngineCore"));
    QVERIFY(!isMapped("umberleaf-webpreview"));
}

UL_EDITOR_TEST_MAIN(TestPreviewEngine)
#include "tst_previewengine.moc"
