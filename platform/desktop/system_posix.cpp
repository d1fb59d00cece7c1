/*
 * Answers the desktop questions on Linux from two environment variables and a single D-Bus call to
 * the file manager, and keeps no state between calls.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

#include "platform/desktop/qt.h"
#include "platform/desktop/system.h"
#include "platform/environment.h"

namespace platform::desktop::system {

bool has_display() {
    // A variable that is set but empty counts as no display, the same as one that is not set.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment(name).value_or("").empty()) return true;
    return false;
}

std::string platforms_to_try() {
    return "xcb;wayland;offscreen";
}

void let_others_take_focus() {}

bool select_in_folder(const Path& path) {
    constexpr char file_manager[] = "org.freedesktop.FileManager1";
    constexpr int patience_milliseconds = 2000;
    QDBusMessage call =
        QDBusMessage::createMethodCall(file_manager, "/org/freedesktop/FileManager1", file_manager, "ShowItems");
    // ShowItems takes a list of URIs and a startup id, left empty here. Full encoding keeps a name
    // such as "a #1" whole, as "a%20%231"; a bare "#" would begin a fragment.
    call << QStringList{QUrl::fromLocalFile(to_qt(path.text())).toString(QUrl::FullyEncoded)} << QString();
    const QDBusError error(QDBusConnection::sessionBus().call(call, QDBus::Block, patience_milliseconds));
    return !error.isValid() || error.type() == QDBusError::NoReply;  // No reply: it is still starting.
}

}  // namespace platform::desktop::system
