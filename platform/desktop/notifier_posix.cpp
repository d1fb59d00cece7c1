/*
 * Sends notifications over the session bus and recognises the clicks on them. `show` passes its
 * texts to the channel, which calls Notify without waiting. The id in the reply is kept in
 * `shown_` until the server reports that notification closed, and a click counts while its id is
 * there. An error reply goes to the `failed` handler instead.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QSet>

#include "platform/desktop/notifier.h"
#include "platform/desktop/qt.h"

namespace platform::desktop {
namespace {

constexpr char service[] = "org.freedesktop.Notifications";
constexpr char object[] = "/org/freedesktop/Notifications";

}  // namespace

class Notifier::Channel : public QObject {
    Q_OBJECT

public:
    explicit Channel(Handlers handlers) : handlers_(std::move(handlers)) {
        // Both signals carry a second argument, which Qt drops for a slot that takes just the id.
        bus.connect({}, object, service, "ActionInvoked", this, SLOT(on_action(uint)));
        bus.connect({}, object, service, "NotificationClosed", this, SLOT(on_closed(uint)));
    }

    void send(const QString& title, const QString& markup) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, object, service, "Notify");
        // The 0 asks for a new notification rather than replacing one, "default" is the action of
        // a click on the notification itself, and -1 leaves its duration to the server.
        call << QGuiApplication::applicationName() << 0u << QString() << title << markup << QStringList{"default", ""}
             << QVariantMap() << -1;
        // The watcher belongs to the channel, so a reply that comes after the channel is gone
        // calls no handler.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isError()) return handlers_.failed({ErrorKind::other, reply.error().message().toStdString()});
            shown_.insert(reply.value());
        });
    }

    QDBusConnection bus = QDBusConnection::sessionBus();

private Q_SLOTS:
    void on_action(uint id) {
        // The signals can also concern notifications of other programs.
        if (shown_.contains(id)) handlers_.clicked();
    }
    void on_closed(uint id) { shown_.remove(id); }

private:
    Handlers handlers_;
    QSet<uint> shown_;
};

Notifier::Notifier(Handlers handlers) : channel_(std::make_unique<Channel>(std::move(handlers))) {}

Notifier::~Notifier() = default;

bool Notifier::supported() const {
    return channel_->bus.isConnected();
}

void Notifier::show(const std::string& title, const std::string& body) {
    // A server may read the body as markup but takes the title as plain text, so only the body is
    // escaped.
    channel_->send(to_qt(title), to_qt(body).toHtmlEscaped());
}

}  // namespace platform::desktop

#include "notifier_posix.moc"
