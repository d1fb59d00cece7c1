#pragma once

#include <stop_token>

#include "flows/app_state.h"

namespace reelkeeper {

/// The one task that watches the rooms. Each second it runs their daily schedules and checks at most one room, however
/// many there are, and starts to record it if it is live. No failure ends it.
void run_auto_record_monitor(AppState& app, const std::stop_token& stop);

}  // namespace reelkeeper
