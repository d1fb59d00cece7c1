#pragma once

#include <string>
#include <string_view>

#include "store/result.h"

namespace reelkeeper {

/// What the engine needs of the desktop. It is called from any thread, often under the engine's locks, and until
/// `AppState` is destroyed. So it must neither wait for the main thread nor call the engine: post the work, and return.
class Shell {
public:
    virtual ~Shell() = default;

    /// Sends an event to the front end. Events must arrive in the order of the calls.
    virtual void emit_event(std::string_view name, std::string json) = 0;
    virtual void show_main_window() = 0;
    /// Ends the event loop. Everything has been saved by then.
    virtual void exit_application(int code) = 0;

    /// The system's autostart entry, which starts the program with "--hidden".
    [[nodiscard]] virtual Result<bool> read_autostart() = 0;
    [[nodiscard]] virtual Result<void> sync_autostart(bool enabled) = 0;
};

}  // namespace reelkeeper
