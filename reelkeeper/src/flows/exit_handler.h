#pragma once

#include <memory>

#include "flows/app_state.h"
#include "flows/segment_runtime.h"

namespace reelkeeper {

/// What a recording carries from its launch to its end.
struct RecordingContext {
    Id task_id = 0;
    Id room_id = 0;
    OperationGuard guard{};
    std::shared_ptr<SegmentRuntime> segments{};  ///< None for a recording into one file.
};

/// Decides what the end of FFmpeg means, and sees it through: the task is finalised, and after a stream break the
/// recovery runs here until it has restarted the recording or ended. So whoever waits for the process waits for that
/// too, and should cancel the recovery first.
[[nodiscard]] Result<void> on_recording_process_exit(AppState& app, const RecordingContext& context,
                                                     ProcessOutcome outcome);

}  // namespace reelkeeper
