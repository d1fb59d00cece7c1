/*
 * Carries signals into the event loop through an eventfd. The handler adds one to its counter,
 * which makes the descriptor readable, and the notifier then runs the callback as ordinary code
 * outside the handler.
 */
#include <sys/eventfd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "platform/desktop/quit_signals.h"

namespace platform::desktop {
namespace {

/// Counts the signals. It is never closed, because a handler may still be running on another thread.
int signal_counter() {
    static const int counter = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return counter;
}

void count_signal(int) {
    // The write may change errno while the interrupted code has yet to read it.
    const int interrupted_errno = errno;
    ::eventfd_write(signal_counter(), 1);
    errno = interrupted_errno;
}

void handle_signals_with(void (*handler)(int)) {
    for (const int number : {SIGINT, SIGTERM}) std::signal(number, handler);
}

}  // namespace

class QuitSignals::Listener : public QSocketNotifier {
public:
    using QSocketNotifier::QSocketNotifier;
};

QuitSignals::QuitSignals(std::function<void()> on_signal)
    : listener_(std::make_unique<Listener>(signal_counter(), QSocketNotifier::Read)) {
    QObject::connect(listener_.get(), &QSocketNotifier::activated, [on_signal = std::move(on_signal)] {
        eventfd_t count = 0;
        // Reading resets the counter, so three signals in quick succession can lead to a single
        // call.
        if (::eventfd_read(signal_counter(), &count) == 0) on_signal();
    });
    // The counter already exists here, so no handler has to create it.
    handle_signals_with(count_signal);
}

QuitSignals::~QuitSignals() {
    handle_signals_with(SIG_DFL);
}

}  // namespace platform::desktop
