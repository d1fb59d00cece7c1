#pragma once

#include "automation/auto_policy.h"
#include "flows/app_state.h"

namespace reelkeeper {

struct Finalization {
    Id task_id = 0;
    ProcessOutcome outcome;
    /// Without one the room is checked, unless the user stopped the recording.
    std::optional<LiveVerification> verification{};
    /// For the conversions of segments to share. Without one they are done before the call returns.
    OperationGuard guard{};
    bool apply_auto_policy = true;
};

/// Turns a recording whose process has ended into a completed, interrupted or failed task, with its segments closed and
/// its MP4 made. A task that is not running is left alone. Even after an error the task is closed, as soon as the
/// database allows. It waits, so call it under no lock.
[[nodiscard]] Result<void> finalize_recording(AppState& app, const Finalization& request);

/// Marks the task as finalizing and announces it. Returns it as stored.
[[nodiscard]] Result<RecordTask> begin_finalizing(AppState& app, Connection& db, const RecordTask& task);

/// Logs what the check of the room found after `task` ended. The message of the result is that of a failed query.
[[nodiscard]] LiveVerification note_live_check(AppState& app, const RecordTask& task,
                                               const QueryResult<RoomInfo>& answer);

}  // namespace reelkeeper
