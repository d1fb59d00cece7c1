/*
 * Tests autostart, quit signals, notifications and dark mode on Linux against a private session
 * bus. The fixture starts the bus daemon and puts its address in the environment before the Qt
 * application exists. `Service` then plays the notification server or the settings portal: it
 * answers each call with a fixed value, records the arguments and sends signals on request.
 * Results arrive through the event loop, so the tests wait for them with `soon`.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <csignal>

#include "platform/desktop/autostart.h"
#include "platform/desktop/dark_mode.h"
#include "platform/desktop/notifier.h"
#include "platform/desktop/quit_signals.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/task.h"
#include "testing/qt.h"

namespace platform::desktop {
namespace {

using harness::must;

/// A session bus of our own.
class Bus {
    Process daemon_ = must(Process::start({"dbus-daemon", {"--session", "--nofork", "--print-address"}}));
    // Must stay after `daemon_`: the address is the first line that the daemon prints, and reading
    // it also waits until the daemon has got that far.
    harness::ScopedVariable address_{"DBUS_SESSION_BUS_ADDRESS", must(LineReader(daemon_.output()).next())};
};

/// One of the desktop's services, which gives every call the same answer.
class Service : public QDBusVirtualObject {
public:
    Service(const QString& name, QString path, QVariant answer) : path_(std::move(path)), answer_(std::move(answer)) {
        bus_.registerVirtualObject(path_, this);
        // The name comes last, so that a client that sees it appear finds the object already in
        // place.
        bus_.registerService(name);
    }

    void announce(const QString& interface, const QString& name, const QVariantList& arguments) {
        // Has no destination, so it reaches whoever has subscribed on the bus.
        QDBusMessage signal = QDBusMessage::createSignal(path_, interface, name);
        signal.setArguments(arguments);
        bus_.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        bus.send(message.createReply(answer_));
        *last_call.lock() = message.arguments();
        return true;
    }

    Guarded<QVariantList> last_call;

private:
    // A named connection of its own, apart from the shared `sessionBus()`, which makes the service
    // a separate client of the bus.
    QDBusConnection bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
    QString path_;
    QVariant answer_;
};

// The order of the bases matters: `Bus` sets the address before the application is built, and
// outlives it on the way down.
class LinuxDesktop : public testing::Test, Bus, protected harness::OffscreenApplication {};

TEST_F(LinuxDesktop, AutostartIsAnEntryThatCanBeRemovedTwice) {
    const Path entry = must(config_folder()) / "autostart/program.desktop";
    must(enable_autostart("program", {"--hidden", R"(50% "$x\)"}));
    // Two layers of escaping are expected. Quoting puts a backslash before a quote, a dollar sign
    // and a backslash; the entry's string format then doubles every backslash. So `"` ends as
    // `\\"` and `\` as `\\\\`, while `%` is doubled because it starts a field code.
    EXPECT_THAT(must(read_file(entry)), testing::HasSubstr("\nExec=\"" + must(program_path()).text() +
                                                           R"(" "--hidden" "50%% \\"\\$x\\\\")" + "\n"));
    must(disable_autostart("program"));
    EXPECT_FALSE(exists(entry));
    EXPECT_TRUE(disable_autostart("program"));
}

TEST_F(LinuxDesktop, ASignalBecomesACallInTheEventLoop) {
    int calls = 0;
    const QuitSignals listening([&] { ++calls; });
    // Raise these only while `listening` is alive, as the default action of either signal ends the
    // process. Each count is awaited before the next signal, so neither can be mistaken for the
    // other.
    std::raise(SIGTERM);
    EXPECT_TRUE(soon([&] { return calls == 1; }));
    std::raise(SIGINT);
    EXPECT_TRUE(soon([&] { return calls == 2; }));
}

TEST_F(LinuxDesktop, ANotificationIsPlainTextAndCanBeClickedOrFail) {
    bool clicked = false;
    bool failed = false;
    Notifier notifier({.clicked = [&] { clicked = true; }, .failed = [&](const Error&) { failed = true; }});
    ASSERT_TRUE(notifier.supported());
    // No service owns the notification name on this bus yet, so the call has to end in `failed`.
    notifier.show("nobody", "listens");
    EXPECT_TRUE(soon([&] { return failed; }));

    const QString name = "org.freedesktop.Notifications";
    // The answer 7 is the id that the server gives the notification; the click below must carry
    // the same id.
    Service service(name, "/org/freedesktop/Notifications", 7u);
    notifier.show("开始录制", "<img src=x>");
    // The signal is sent again at every try, since an early one may arrive before the notifier has
    // learned the id from the reply.
    EXPECT_TRUE(soon([&] {
        service.announce(name, "ActionInvoked", {7u, "default"});
        return clicked;
    }));
    // Argument 4 of Notify is the body. Servers may read it as markup, so the tag has to arrive
    // escaped.
    EXPECT_EQ(service.last_call.lock()->value(4).toString().toStdString(), "&lt;img src=x&gt;");
}

TEST_F(LinuxDesktop, DarkModeFollowsThePortal) {
    const auto wrapped = [](const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); };
    // The portal's Read call returns a variant inside a variant, hence the double wrapping here
    // and the single one in the signal below. For `color-scheme`, 1 prefers dark and 2 prefers
    // light.
    Service portal("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", wrapped(wrapped(1u)));
    int changes = 0;
    const DarkMode mode([&] { ++changes; });
    EXPECT_TRUE(soon([&] { return mode.is_dark(); }));
    portal.announce("org.freedesktop.portal.Settings", "SettingChanged",
                    {"org.freedesktop.appearance", "color-scheme", wrapped(2u)});
    EXPECT_TRUE(soon([&] { return !mode.is_dark(); }));
    // One change for the first answer, which turned the mode dark, and one for the signal.
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace platform::desktop
