/*
 * Shows each notification as a message of a tray icon, which a timer hides a minute later. A click
 * on the message and an activation of the icon both lead to the `clicked` handler.
 */
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/desktop/notifier.h"
#include "platform/desktop/qt.h"

namespace platform::desktop {

/// Windows delivers a notification through a tray icon, so there is one for as long as the news is fresh.
class Notifier::Channel {
public:
    // Each connection keeps its own copy of `clicked`, so `handlers` need not outlive the
    // constructor.
    explicit Channel(const Handlers& handlers) {
        QObject::connect(&icon_, &QSystemTrayIcon::messageClicked, handlers.clicked);
        QObject::connect(&icon_, &QSystemTrayIcon::activated, handlers.clicked);
        QObject::connect(&expiry_, &QTimer::timeout, &icon_, &QSystemTrayIcon::hide);
        expiry_.setSingleShot(true);
    }

    void send(const QString& title, const QString& body) {
        icon_.setIcon(QGuiApplication::windowIcon());
        icon_.setToolTip(QGuiApplication::applicationName());
        // A message needs a visible icon to belong to, so this comes before showMessage.
        icon_.show();
        icon_.showMessage(title, body, QGuiApplication::windowIcon());
        // Starting a running timer begins it anew: with a second notification after 40 seconds,
        // the icon stays until 100 seconds after the first.
        expiry_.start(std::chrono::minutes(1));
    }

private:
    QSystemTrayIcon icon_;
    QTimer expiry_;
};

Notifier::Notifier(Handlers handlers) : channel_(std::make_unique<Channel>(handlers)) {}

Notifier::~Notifier() = default;

bool Notifier::supported() const {
    return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages();
}

void Notifier::show(const std::string& title, const std::string& body) {
    channel_->send(to_qt(title), to_qt(body));
}

}  // namespace platform::desktop
