#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/clock.h"
#include "platform/task.h"
#include "store/records.h"

namespace reelkeeper {

/// A setting of `count` units as a span. A file edited by hand may hold any number, so this stops at ten years.
[[nodiscard]] std::chrono::seconds setting_span(std::uint64_t count,
                                                std::chrono::seconds unit = std::chrono::seconds(1));

/// When each room is due for its next live check. It lives in memory only, so after a start every room is due. Any
/// thread may call; the lock is a leaf. `base_secs` is the user's check interval.
class AutoCheckPacer {
public:
    explicit AutoCheckPacer(const platform::Clock& clock) : clock_(clock) {}

    /// Since when the room has been due; nothing if it is not.
    [[nodiscard]] std::optional<platform::Instant> due_since(Id room_id) const;

    /// After one interval, and up to a tenth more, so that rooms do not fall due together. Forgets all failures.
    void schedule_next_check(Id room_id, std::uint64_t base_secs);
    /// At once. Forgets all failures.
    void check_room_now(Id room_id);
    void forget_room_pacing(Id room_id) { entries_.lock()->erase(room_id); }

    /// These return the delay, which doubles with each failure in a row up to 15 minutes; 30 under a rate limit.
    std::chrono::seconds schedule_check_after_error(Id room_id, std::uint64_t base_secs, bool rate_limited);
    std::chrono::seconds record_auto_recording_failure(Id room_id, std::uint64_t base_secs);

    /// A recording that lasts a minute ends a row of failed ones.
    void mark_auto_recording_started(Id room_id);
    void mark_auto_recording_stopped(Id room_id);

private:
    struct AutoPacingEntry {
        platform::Instant next_check_at;
        std::optional<platform::Instant> started_at{};
        int check_error_streak = 0;
        int recording_failure_streak = 0;
    };

    const platform::Clock& clock_;
    platform::Guarded<std::map<Id, AutoPacingEntry>> entries_;
};

}  // namespace reelkeeper
