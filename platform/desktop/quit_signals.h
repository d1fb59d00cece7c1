#pragma once

#include <functional>
#include <memory>

namespace platform::desktop {

/// While it lives, an interrupt or a request to terminate (SIGINT and SIGTERM; on Windows, the console's Ctrl+C) does
/// not end the process but calls `on_signal` in the event loop. There is at most one at a time.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> on_signal);
    ~QuitSignals();

private:
    class Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace platform::desktop
