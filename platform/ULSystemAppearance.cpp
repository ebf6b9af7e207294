/*
 * Decides whether the desktop prefers dark windows and signals when that answer changes. The
 * constructor reads the fallback inputs, and askDesktop() later puts one blocking question to the
 * settings portal and subscribes to its change signal. After construction, new values for the
 * portal's scheme or the fallback go through update(), which compares the decision before and
 * after, so changed() is emitted only when the result flips. The static prefersDark() holds the
 * rule itself.
 */
#include "ULSystemAppearance.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

// A portal that does not answer within this long is taken as absent; the question is asked once,
// when the desktop's choice is first followed.
constexpr int PortalTimeout = 700;

constexpr uint SchemePrefersDark = 1;
constexpr uint SchemePrefersLight = 2;

} // namespace

ULSystemAppearance *ULSystemAppearance::shared()
{
    // The application becomes the parent, so the application object must exist before the first
    // call.
    static ULSystemAppearance *system = new ULSystemAppearance(true, qApp);
    return system;
}

ULSystemAppearance::ULSystemAppearance(bool askDesktop, QObject *parent)
    : QObject(parent), m_mayAsk(askDesktop)
{
    // The palette as the platform gives it, read before the theme sets a palette of its own.
    m_windowColor = QGuiApplication::palette().color(QPalette::Window);
    m_gtkTheme = qEnvironmentVariable("GTK_THEME");
}

void ULSystemAppearance::askDesktop()
{
    if (!m_mayAsk || m_asked)
        return;
    // Set before the question, so a missing bus or portal is not asked again.
    m_asked = true;
    update([this] { readPortal(); });
}

void ULSystemAppearance::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                       SettingsInterface, QStringLiteral("Read"));
    call << AppearanceNamespace << ColorSchemeKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, PortalTimeout);
    // An error or a timeout leaves the scheme empty, and prefersDark() then uses the fallback.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_portalScheme = schemeFromReply(reply.arguments().constFirst());
    // Subscribed even when Read failed. The slot is matched by its signature as text, so renaming
    // it or changing its parameters breaks the link at run time, not at compile time.
    bus.connect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

bool ULSystemAppearance::prefersDark() const
{
    return prefersDark(m_portalScheme, m_gtkTheme, m_windowColor);
}

// Going from no answer to light on a light palette leaves the decision false both times and emits
// nothing.
void ULSystemAppearance::update(const std::function<void()> &change)
{
    const bool before = prefersDark();
    change();
    if (prefersDark() != before)
        emit changed();
}

void ULSystemAppearance::setPortalScheme(std::optional<uint> scheme)
{
    update([this, scheme] { m_portalScheme = scheme; });
}

void ULSystemAppearance::setFallback(const QString &gtkTheme, const QColor &windowColor)
{
    update([this, &gtkTheme, &windowColor] {
        m_gtkTheme = gtkTheme;
        m_windowColor = windowColor;
    });
}

bool ULSystemAppearance::prefersDark(std::optional<uint> portalScheme, const QString &gtkTheme,
                                     const QColor &windowColor)
{
    // An empty optional equals neither constant, and neither does 0, so both fall through to the
    // theme and the window colour.
    if (portalScheme == SchemePrefersDark)
        return true;
    if (portalScheme == SchemePrefersLight)
        return false;
    if (gtkTheme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive))
        return true;
    return windowColor.isValid() && windowColor.lightnessF() < 0.5;
}

std::optional<uint> ULSystemAppearance::schemeFromReply(const QVariant &reply)
{
    QVariant value = reply;
    // Read's answer is a variant in a variant; a broken portal could nest deeper, never forever.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // toUInt() would also accept text such as "1", so the type is checked as well.
    const bool number =
        value.metaType().id() == QMetaType::UInt || value.metaType().id() == QMetaType::Int ||
        value.metaType().id() == QMetaType::UShort || value.metaType().id() == QMetaType::UChar;
    if (!ok || !number)
        return std::nullopt;
    return scheme;
}

void ULSystemAppearance::portalSettingChanged(const QString &nameSpace, const QString &key,
                                              const QDBusVariant &value)
{
    // The signal serves the portal's other settings too; those are ignored.
    if (nameSpace != AppearanceNamespace || key != ColorSchemeKey)
        return;
    setPortalScheme(schemeFromReply(QVariant::fromValue(value)));
}
