#pragma once

#include "flows/app_state.h"
#include "flows/finalize.h"

namespace reelkeeper {

/// Checks the room until it can be recorded again, is found offline, or the recovery is cancelled or out of time. The
/// broken task is finalised on the way. Returns as soon as a new process runs; after an error the recovery is still
/// active.
[[nodiscard]] Result<void> attempt_recovery_restart(AppState& app, const RecoveryHandle& recovery, Finalization broken);

/// Starts the task that follows a restart until it has proved stable.
void spawn_recovery_media_watch(AppState& app, Id room_id, Id task_id);
/// Announces the first media of a restart, and that it is stable. Does nothing for any other recording.
void note_recovery_media(AppState& app, Id room_id, Id task_id, const RecordingProgress& progress);

// The caller of these holds the operation lock.

/// Cancels the room's recovery, or only that of `recovery_id`. False if there was nothing to cancel.
bool cancel_room_recovery(AppState& app, Id room_id, RecoveryStopCause cause,
                          std::optional<std::uint64_t> recovery_id = {});
void cancel_all_recoveries(AppState& app, RecoveryStopCause cause);

}  // namespace reelkeeper
