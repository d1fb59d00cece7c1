/*
 * Learns the colour scheme from the desktop portal over the session bus. The listener subscribes
 * to changes and then asks for the present value; both answers arrive in the event loop and end in
 * `on_scheme`, which tells the owner. Without a session bus, or until an answer comes, the desktop
 * counts as light.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "platform/desktop/dark_mode.h"

namespace platform::desktop {
namespace {

constexpr char portal[] = "org.freedesktop.portal.Desktop";
constexpr char object[] = "/org/freedesktop/portal/desktop";
constexpr char settings[] = "org.freedesktop.portal.Settings";
constexpr char group[] = "org.freedesktop.appearance";
constexpr char key[] = "color-scheme";
constexpr uint prefers_dark = 1;

}  // namespace

class DarkMode::Listener : public QObject {
    Q_OBJECT

public:
    explicit Listener(DarkMode& owner) : owner_(owner) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        qRegisterMetaType<QDBusVariant>();  // Or Qt cannot match the slots below.
        // Subscribing before the Read below means that a change made while that call is under way
        // is not missed. The empty service name accepts the signal from any sender.
        bus.connect({}, object, settings, "SettingChanged", this, SLOT(on_setting(QString, QString, QDBusVariant)));
        QDBusMessage call = QDBusMessage::createMethodCall(portal, object, settings, "Read");
        call << QString(group) << QString(key);
        bus.callWithCallback(call, this, SLOT(on_scheme(QDBusVariant)), nullptr);
    }

private Q_SLOTS:
    void on_setting(const QString& changed_group, const QString& changed_key, const QDBusVariant& value) {
        if (changed_group == group && changed_key == key) on_scheme(value);
    }

    void on_scheme(const QDBusVariant& wrapped) {
        QVariant value = wrapped.variant();
        if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();  // Read wraps it twice.
        // Any other number means not dark, and so does a value that is no number, because toUInt
        // then gives 0.
        owner_.report(value.toUInt() == prefers_dark);
    }

private:
    DarkMode& owner_;
};

// The listener is the last member, so it is made after the state it reports to and destroyed
// before it.
DarkMode::DarkMode(std::function<void()> on_change)
    : on_change_(std::move(on_change)), listener_(std::make_unique<Listener>(*this)) {}

DarkMode::~DarkMode() = default;

}  // namespace platform::desktop

#include "dark_mode_posix.moc"
