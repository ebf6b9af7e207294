/*
 * Checks which preview engine a stored preference selects, and that an editor using the light
 * engine leaves the web engine's libraries out of the process. The first test only compares the
 * choice for each data row; the second shows a real editor, waits for its preview, then searches
 * the process's memory map. Both write the same preference key, so each sets the state it needs
 * first.
 */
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
    void storedChoice_data();
    void storedChoice();
    void lightEngineNeverLoadsTheWebEngine();
};

void TestPreviewEngine::storedChoice_data()
{
    using Kind = ULPreviewEngine::Kind;
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("light") << QVariant(QStringLiteral("light")) << Kind::Light;
    // The expected kind depends on the build: a stored "web" falls back to Light when the web
    // engine is not built in.
    QTest::newRow("web") << QVariant(QStringLiteral("web"))
                         << (ULPreviewEngine::isWebEngineBuilt() ? Kind::Web : Kind::Light);
    // Whatever the machine's memory, the light engine unless the web one was chosen.
    QTest::newRow("absent") << QVariant() << Kind::Light;
    QTest::newRow("a name of no engine") << QVariant(QStringLiteral("gecko")) << Kind::Light;
}

void TestPreviewEngine::storedChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(ULPreviewEngine::Kind, kind);
    const QString key = QLatin1String(ULPreviewEngine::PreferenceKey);
    // An invalid QVariant, as in the "absent" row, means no stored value; removing the key also
    // clears what an earlier row left.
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
    // Checked only after the preview has loaded, so libraries mapped during loading are seen. The
    // map covers the whole process: a test added here that loads the web engine earlier could make
    // this fail.
    QVERIFY(!isMapped("libQt6WebEngineCore"));
    QVERIFY(!isMapped("umberleaf-webpreview"));
}

UL_EDITOR_TEST_MAIN(TestPreviewEngine)
#include "tst_previewengine.moc"
