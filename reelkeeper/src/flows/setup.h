#pragma once

#include <memory>
#include <optional>

#include "flows/app_state.h"

namespace reelkeeper {

/// Creates the user's data folder beside the folder that holds `program`, and points the environment at it. Returns the
/// folder; nothing, with the environment unchanged, if it cannot be made. Call it before starting any thread.
std::optional<platform::Path> prepare_data_home(const platform::Path& program);

/// Starts the logs, opens and repairs the database, sets the autostart entry and starts monitoring. `shell` and `clock`
/// must outlive the result.
[[nodiscard]] Result<std::unique_ptr<AppState>> setup_app(Shell& shell,
                                                          platform::Clock& clock = platform::Clock::system());

}  // namespace reelkeeper
