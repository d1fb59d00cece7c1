#pragma once

#include "automation/pacing.h"
#include "store/records.h"
#include "store/settings.h"

namespace reelkeeper {

enum class RoomReason {
    enabled,
    disabled,
    paused,
    backoff,
    window_expired,
    schedule_triggered,
    configured,
    state_changed,
};
constexpr auto words(RoomReason) {
    return word_table("enabled", "disabled", "paused", "backoff", "window_expired", "schedule_triggered", "configured",
                      "state_changed");
}

/// Why a room's automatic state changed, and what to tell the user.
struct RoomNotice {
    RoomReason reason = RoomReason::state_changed;
    OptionalText message{};
};

[[nodiscard]] RoomNotice window_expired_notice();

/// What the check of a room found after its recording ended.
enum class LiveResult { offline, live, failed, skipped_manual_stop };
constexpr auto words(LiveResult) {
    return word_table("offline", "live", "failed", "skipped_manual_stop");
}

struct LiveVerification {
    LiveResult result = LiveResult::failed;
    bool rate_limited = false;
    OptionalText message{};  ///< For the user, should the task end as interrupted.
};

struct RecordingEnd {
    bool automatic = false;
    bool completed = false;
    bool manually_stopped = false;
    LiveVerification verification;
};

/// Re-arms the room's monitoring, backs it off, pauses it or ends it. Changes the record and the pacing; the caller
/// saves the room.
[[nodiscard]] RoomNotice apply_auto_policy_after_recording(LiveRoom& room, const RecordingEnd& end,
                                                           const AppSettings& settings, AutoCheckPacer& pacer,
                                                           platform::Time now);

}  // namespace reelkeeper
