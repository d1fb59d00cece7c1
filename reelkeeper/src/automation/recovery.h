#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include "platform/clock.h"
#include "platform/task.h"
#include "store/records.h"

namespace reelkeeper {

enum class RecoveryStopCause {
    user_cancel,
    manual_stop,
    recovery_disabled,
    auto_record_disabled,
    program_exit,
    room_taken,  ///< The user deletes the room, or starts it by hand.
};

/// How a cancellation reaches whoever runs the recovery. Any thread may read it.
class RecoveryStop {
public:
    [[nodiscard]] std::optional<RecoveryStopCause> cause() const { return *cause_.lock(); }
    /// Stops once there is a cause.
    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }

    void signal(RecoveryStopCause cause) {
        *cause_.lock() = cause;
        source_.request_stop();
    }

private:
    platform::Guarded<std::optional<RecoveryStopCause>> cause_;
    std::stop_source source_;
};

/// What one run of a recovery holds. A restart that breaks too soon begins another run of the same recovery.
struct RecoveryHandle {
    std::uint64_t recovery_id = 0;
    Id room_id = 0;
    Id from_task_id = 0;  ///< The task whose break this run handles.
    platform::Instant deadline;
    std::shared_ptr<const RecoveryStop> stop;
    bool restart_had_no_media = false;  ///< That task was a restart, and received nothing.
    bool restart_was_brief = false;     ///< That task was a restart, and broke within a minute.
};

/// Neither cancelled nor out of time.
[[nodiscard]] bool recovery_still_open(const RecoveryHandle& handle, platform::Instant now);

/// The latest recovery of each room, in memory only. Any thread may call; nothing here waits or emits.
class RecoveryRegistry {
public:
    /// The changed record, for the caller to announce; nothing if the call did not apply.
    using Change = std::optional<RecoveryRecord>;

    struct Wait {
        RecoveryRecord record;
        std::chrono::seconds span;
    };

    struct Cancellation {
        RecoveryRecord record;
        bool was_recording;
    };

    explicit RecoveryRegistry(const platform::Clock& clock) : clock_(clock) {}

    /// Opens a recovery for the broken task, or resumes the one that restarted it, with its deadline. Nothing if the
    /// room's recovery is busy with another task, or that of this one was cancelled. The task's process ran from
    /// `started_at` to `ended_at`.
    [[nodiscard]] std::optional<RecoveryHandle> open_recovery(const RecordTask& task, std::chrono::seconds timeout,
                                                              platform::Instant started_at, platform::Instant ended_at);

    // These apply while the handle's recovery is active and not cancelled.
    [[nodiscard]] bool is_recovery_current(const RecoveryHandle& handle);
    Change begin_recovery_attempt(const RecoveryHandle& handle);
    Change mark_recovery_starting(const RecoveryHandle& handle);
    Change mark_recovery_recording(const RecoveryHandle& handle, Id task_id);
    /// The waits are 3, 5 and 10 seconds, then 20 each.
    std::optional<Wait> schedule_recovery_wait(const RecoveryHandle& handle, std::string reason);

    /// Applies to a cancelled recovery too.
    Change finish_recovery(const RecoveryHandle& handle, RecoveryPhase phase, OptionalText last_error);

    // These apply while `task_id` is the restart that the room's recovery is recording.
    /// Changes the record at the first media, and again when it is `stable`, which ends the recovery.
    Change mark_recovery_media(Id room_id, Id task_id, bool stable);
    Change close_recovery_when_disabled(Id room_id, Id task_id);

    /// Cancels the room's recovery, or only that of `recovery_id`. One that is recording ends here, if the cause is one
    /// that ends recordings; any other stays active until its run has noticed.
    std::optional<Cancellation> cancel(Id room_id, std::optional<std::uint64_t> recovery_id, RecoveryStopCause cause);
    /// Why the recovery was cancelled while it recorded this task. Answers once.
    [[nodiscard]] std::optional<RecoveryStopCause> take_stop_cause(Id task_id);

    [[nodiscard]] bool has_active_recovery(Id room_id) const;
    [[nodiscard]] bool any_active_recovery() const;
    /// Whether the task is the broken one or a restart of the room's active recovery.
    [[nodiscard]] bool recovery_covers_task(Id room_id, Id task_id) const;
    // These include recoveries that have ended.
    [[nodiscard]] std::optional<RecoveryRecord> get_room_recovery(Id room_id) const;
    [[nodiscard]] std::vector<RecoveryRecord> get_recording_recoveries() const;

private:
    struct RecoveryEntry {
        RecoveryRecord record;
        platform::Instant deadline;
        std::set<Id> task_ids;
        std::shared_ptr<RecoveryStop> stop = std::make_shared<RecoveryStop>();
        std::size_t wait_index = 0;
        bool active = true;

        [[nodiscard]] bool is_recording(Id task_id) const;
        /// `ran` is how long the process of the handle's task lasted.
        [[nodiscard]] RecoveryHandle handle(platform::Duration ran) const;
        RecoveryRecord enter(RecoveryPhase phase);
    };

    struct State {
        std::map<Id, RecoveryEntry> entries;
        std::map<Id, RecoveryStopCause> cancelled_tasks;
        std::uint64_t last_recovery_id = 0;

        [[nodiscard]] RecoveryEntry* active(Id room_id);
        [[nodiscard]] RecoveryEntry* current(const RecoveryHandle& handle);
    };

    const platform::Clock& clock_;
    mutable platform::Guarded<State> state_;
};

}  // namespace reelkeeper
