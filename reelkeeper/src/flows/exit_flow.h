#pragma once

#include <map>

#include "flows/app_state.h"

namespace reelkeeper {

/// Every way to quit leads here; it returns at once. New work is refused, recordings are stopped, and once all is saved
/// the shell is asked to exit. If that fails or takes five minutes, the program stays and tells the user why.
void request_quit(AppState& app);

/// Cancels every recovery and asks every process to stop. The caller holds the operation lock.
std::map<Id, ProcessStatus> stop_all_for_exit(AppState& app);

}  // namespace reelkeeper
