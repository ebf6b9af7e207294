#pragma once

#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Whether the desktop prefers dark windows. Qt 6.4 does not say, so this asks the desktop's
// settings portal (org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light)
// and follows its SettingChanged signal. Without a portal or a preference there, a GTK_THEME
// ending in ":dark" or a dark window colour in the platform's palette means dark; else light.
class ULSystemAppearance : public QObject
{
    Q_OBJECT

public:
    // The one that asks the desktop, made on first use.
    static ULSystemAppearance *shared();

    // One that may ask the portal on the session bus when `askDesktop`, or only knows what it
    // is told (tests). The fallback is read from the environment and palette as they are now.
    explicit ULSystemAppearance(bool askDesktop, QObject *parent = nullptr);

    // Asks the portal, the first time only, and follows it from then on. A call that may wait
    // for the bus: made only once the desktop's choice is to be followed, never for a writer
    // who chose light or dark paper.
    void askDesktop();
    bool hasAskedDesktop() const { return m_asked; }

    bool prefersDark() const;
    // The portal's answer (nothing when there is no portal), and the fallback's inputs.
    std::optional<uint> portalScheme() const { return m_portalScheme; }
    void setPortalScheme(std::optional<uint> scheme);
    void setFallback(const QString &gtkTheme, const QColor &windowColor);

    // The decision itself, from what the desktop says.
    static bool prefersDark(std::optional<uint> portalScheme, const QString &gtkTheme,
                            const QColor &windowColor);
    // The colour scheme in a reply of the portal: Read wraps the value in two variants,
    // ReadOne and SettingChanged in one. Nothing when the reply holds no number.
    static std::optional<uint> schemeFromReply(const QVariant &reply);

signals:
    // prefersDark() changed.
    void changed();

public slots:
    // The portal's SettingChanged(namespace, key, value).
    void portalSettingChanged(const QString &nameSpace, const QString &key,
                              const QDBusVariant &value);

private:
    void readPortal();
    void update(const std::function<void()> &change);

    std::optional<uint> m_portalScheme;
    bool m_mayAsk = false;
    bool m_asked = false;
    QString m_gtkTheme;
    QColor m_windowColor;
};
