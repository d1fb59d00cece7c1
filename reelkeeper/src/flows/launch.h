#pragma once

#include "flows/app_state.h"

namespace reelkeeper {

/// One file named `stem` in `folder`, or numbered parts, as the settings say.
[[nodiscard]] Capture plan_capture(std::string stream_url, const platform::Path& folder, const std::string& stem,
                                   const AppSettings& settings);

struct Launch {
    Id task_id;
    const Capture& capture;
    const AppSettings& settings;
    const std::optional<RecoveryHandle>& recovery;
};

/// Marks a new task as recording, claims its files and starts FFmpeg, under the caller's operation and database locks.
/// It clears the room's last failure, and leaves `room` as stored. After an error the caller must close the task.
[[nodiscard]] Result<RecordTask> launch_recording_process(AppState& app, Connection& db, const Launch& launch,
                                                          LiveRoom& room);

}  // namespace reelkeeper
