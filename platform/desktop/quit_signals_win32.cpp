#include <QWinEventNotifier>

#include "platform/calls_win32.h"
#include "platform/desktop/quit_signals.h"

namespace platform::desktop {
namespace {

/// It is never closed, because a handler may still be running on another thread.
HANDLE signal_event() {
    static const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

BOOL WINAPI on_console_event(DWORD kind) {
    ::SetEvent(signal_event());
    // When the console closes, returning ends the process; waiting gains the few seconds that Windows allows.
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

class QuitSignals::Listener : public QWinEventNotifier {
public:
    using QWinEventNotifier::QWinEventNotifier;
};

QuitSignals::QuitSignals(std::function<void()> on_signal) : listener_(std::make_unique<Listener>(signal_event())) {
    QObject::connect(listener_.get(), &QWinEventNotifier::activated, std::move(on_signal));
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

QuitSignals::~QuitSignals() {
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

}  // namespace platform::desktop
