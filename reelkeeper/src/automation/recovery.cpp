/*
 * Tracks, for each room, one attempt to resume a recording that broke. Opening a recovery yields a
 * handle, with which its runner moves the record through confirming, waiting, starting and
 * recording until media proves stable or the runner finishes it. If the restart breaks, opening
 * again resumes the same entry. Each change happens under one lock and returns a copy of the
 * record, and a handle stops working once its recovery is cancelled, ended or replaced.
 */
#include "automation/recovery.h"

#include <algorithm>
#include <array>

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;
using Cause = RecoveryStopCause;

constexpr std::array waits{3s, 5s, 10s, 20s};
/// A restart that records no longer than this is retried after a wait, or Douyin would soon limit the queries.
constexpr auto brief_run = 1min;

bool ends_recordings(Cause cause) {
    return cause == Cause::user_cancel || cause == Cause::manual_stop || cause == Cause::program_exit;
}

// These replace a cause already given. A user's cancel ends a recording but is not among them.
bool overrides_others(Cause cause) {
    return cause == Cause::manual_stop || cause == Cause::program_exit;
}

}  // namespace

// Reads only the handle and its shared stop, so it takes no registry lock and does not notice a
// recovery that was finished without a cause.
bool recovery_still_open(const RecoveryHandle& handle, platform::Instant now) {
    return !handle.stop->cause() && now < handle.deadline;
}

bool RecoveryRegistry::RecoveryEntry::is_recording(Id task_id) const {
    return record.phase == RecoveryPhase::recording && record.task_id == task_id;
}

// The handle's from_task_id is the record's current task, not its first. If task 7 broke and its
// restart 9 breaks too, the record still says 7 and the handle says 9. The two differ only after a
// restart, which is how one is recognised.
RecoveryHandle RecoveryRegistry::RecoveryEntry::handle(platform::Duration ran) const {
    const bool is_restart = record.task_id != record.from_task_id;
    return {.recovery_id = record.recovery_id,
            .room_id = record.room_id,
            .from_task_id = record.task_id,
            .deadline = deadline,
            .stop = stop,
            .restart_had_no_media = is_restart && !record.media_received,
            .restart_was_brief = is_restart && ran < brief_run};
}

// Returns a copy taken after the revision has gone up, so callers set the record's other fields
// first. A planned attempt time is kept only while waiting.
RecoveryRecord RecoveryRegistry::RecoveryEntry::enter(RecoveryPhase phase) {
    record.phase = phase;
    if (phase != RecoveryPhase::waiting) record.next_attempt_at.reset();
    ++record.revision;
    return record;
}

// The pointer leads into the map, so it may be used only while the caller holds the lock.
RecoveryRegistry::RecoveryEntry* RecoveryRegistry::State::active(Id room_id) {
    const auto found = entries.find(room_id);
    return found != entries.end() && found->second.active ? &found->second : nullptr;
}

// Comparing ids turns away a handle whose recovery has since been replaced by a newer one in the
// same room.
RecoveryRegistry::RecoveryEntry* RecoveryRegistry::State::current(const RecoveryHandle& handle) {
    RecoveryEntry* entry = active(handle.room_id);
    return entry && entry->record.recovery_id == handle.recovery_id && !entry->stop->cause() ? entry : nullptr;
}

std::optional<RecoveryHandle> RecoveryRegistry::open_recovery(const RecordTask& task, std::chrono::seconds timeout,
                                                              platform::Instant started_at,
                                                              platform::Instant ended_at) {
    const auto state = state_.lock();
    // Cancelling a recording makes its entry inactive, so without this check the break of that
    // task would open a new recovery. The mark stays until take_stop_cause removes it.
    if (state->cancelled_tasks.contains(task.id)) return std::nullopt;
    if (RecoveryEntry* entry = state->active(task.room_id)) {
        if (!entry->is_recording(task.id)) return std::nullopt;
        // Deadline, stop and wait index carry over, so repeated breaks neither gain time nor start
        // again at the shortest wait.
        entry->enter(RecoveryPhase::confirming);
        return entry->handle(ended_at - started_at);
    }

    // The deadline counts from the end of the process, not from this call. With a timeout of 300
    // seconds and a call 2 seconds after the end, the record's wall time lies 298 seconds ahead.
    const platform::Instant deadline = ended_at + timeout;
    const RecoveryRecord record{.recovery_id = ++state->last_recovery_id,
                                .room_id = task.room_id,
                                .from_task_id = task.id,
                                .task_id = task.id,
                                .trigger = task.trigger,
                                .deadline = clock_.wall() + (deadline - clock_.now())};
    // This replaces the room's ended recovery, if there is one, and gives the new one its own
    // stop. Handles to the old one share ownership of the old stop, so theirs stays valid.
    return (state->entries[task.room_id] = {record, deadline, {task.id}}).handle(ended_at - started_at);
}

bool RecoveryRegistry::is_recovery_current(const RecoveryHandle& handle) {
    return state_.lock()->current(handle) != nullptr;
}

RecoveryRegistry::Change RecoveryRegistry::begin_recovery_attempt(const RecoveryHandle& handle) {
    const auto state = state_.lock();
    RecoveryEntry* entry = state->current(handle);
    if (!entry) return std::nullopt;
    ++entry->record.attempts;
    return entry->enter(RecoveryPhase::confirming);
}

RecoveryRegistry::Change RecoveryRegistry::mark_recovery_starting(const RecoveryHandle& handle) {
    const auto state = state_.lock();
    RecoveryEntry* entry = state->current(handle);
    if (!entry) return std::nullopt;
    return entry->enter(RecoveryPhase::starting);
}

RecoveryRegistry::Change RecoveryRegistry::mark_recovery_recording(const RecoveryHandle& handle, Id task_id) {
    const auto state = state_.lock();
    RecoveryEntry* entry = state->current(handle);
    if (!entry) return std::nullopt;
    // Earlier tasks stay in the set, so recovery_covers_task still knows them after further
    // restarts.
    entry->task_ids.insert(task_id);
    entry->record.task_id = task_id;
    // Each restart is judged by its own media, not by what an earlier one received.
    entry->record.media_received = false;
    return entry->enter(RecoveryPhase::recording);
}

std::optional<RecoveryRegistry::Wait> RecoveryRegistry::schedule_recovery_wait(const RecoveryHandle& handle,
                                                                               std::string reason) {
    const auto state = state_.lock();
    RecoveryEntry* entry = state->current(handle);
    if (!entry) return std::nullopt;
    // The index stays at the last wait once it is reached. Only the record's attempt time is cut
    // to the deadline; the returned span is not, so its user must still check the deadline.
    const std::chrono::seconds span = waits[std::min(entry->wait_index++, waits.size() - 1)];
    entry->record.last_error = std::move(reason);
    entry->record.next_attempt_at = std::min(clock_.wall() + span, entry->record.deadline);
    return Wait{entry->enter(RecoveryPhase::waiting), span};
}

RecoveryRegistry::Change RecoveryRegistry::finish_recovery(const RecoveryHandle& handle, RecoveryPhase phase,
                                                           OptionalText last_error) {
    const auto state = state_.lock();
    // Looks for an active entry rather than a current one, since a recovery cancelled outside
    // recording waits for this call to close it. A second call finds it inactive and changes
    // nothing.
    RecoveryEntry* entry = state->active(handle.room_id);
    if (!entry || entry->record.recovery_id != handle.recovery_id) return std::nullopt;
    entry->active = false;
    entry->record.last_error = std::move(last_error);
    return entry->enter(phase);
}

RecoveryRegistry::Change RecoveryRegistry::mark_recovery_media(Id room_id, Id task_id, bool stable) {
    const auto state = state_.lock();
    RecoveryEntry* entry = state->active(room_id);
    // Repeated reports of first media are dropped. A stable report passes even if no first media
    // was reported before it.
    if (!entry || !entry->is_recording(task_id) || (entry->record.media_received && !stable)) return std::nullopt;
    entry->active = !stable;
    entry->record.media_received = true;
    entry->record.last_error.reset();
    return entry->enter(stable ? RecoveryPhase::stable : RecoveryPhase::recording);
}

RecoveryRegistry::Change RecoveryRegistry::close_recovery_when_disabled(Id room_id, Id task_id) {
    const auto state = state_.lock();
    RecoveryEntry* entry = state->active(room_id);
    // A recovery that is still waiting or starting is left to its runner.
    if (!entry || !entry->is_recording(task_id)) return std::nullopt;
    entry->active = false;
    entry->record.last_error = "软件断流恢复已关闭，按原录制结束规则收尾";
    return entry->enter(RecoveryPhase::cancelled);
}

std::optional<RecoveryRegistry::Cancellation> RecoveryRegistry::cancel(Id room_id,
                                                                       std::optional<std::uint64_t> recovery_id,
                                                                       Cause cause) {
    const auto state = state_.lock();
    RecoveryEntry* entry = state->active(room_id);
    if (!entry || (recovery_id && recovery_id != entry->record.recovery_id)) return std::nullopt;
    const bool recording = entry->record.phase == RecoveryPhase::recording;
    // While recording, room_taken is refused and user_cancel goes through. After a user_cancel,
    // program_exit still replaces the cause, but a second user_cancel is refused.
    if ((recording && !ends_recordings(cause)) || (entry->stop->cause() && !overrides_others(cause)))
        return std::nullopt;

    // Stop callbacks run on this thread while the registry is locked, so they must not call into
    // it. A later, overriding cause changes only what cause() returns, as the stop has already
    // been requested.
    entry->stop->signal(cause);
    entry->record.last_error = "恢复已取消；保留的监控会按常规检测继续运行";
    // A recording has no runner to close the entry, so it ends here and the cause is kept for the
    // end of the task. In other phases the entry stays active until finish_recovery.
    if (recording) {
        entry->active = false;
        state->cancelled_tasks[entry->record.task_id] = cause;
    }
    return Cancellation{entry->enter(RecoveryPhase::cancelled), recording};
}

std::optional<Cause> RecoveryRegistry::take_stop_cause(Id task_id) {
    // Finding and removing happen under one lock, so two callers cannot both get the cause.
    const auto node = state_.lock()->cancelled_tasks.extract(task_id);
    return node ? std::optional(node.mapped()) : std::nullopt;
}

bool RecoveryRegistry::has_active_recovery(Id room_id) const {
    return state_.lock()->active(room_id) != nullptr;
}

bool RecoveryRegistry::any_active_recovery() const {
    return std::ranges::any_of(state_.lock()->entries, [](const auto& item) { return item.second.active; });
}

bool RecoveryRegistry::recovery_covers_task(Id room_id, Id task_id) const {
    const auto state = state_.lock();
    const RecoveryEntry* entry = state->active(room_id);
    return entry && entry->task_ids.contains(task_id);
}

std::optional<RecoveryRecord> RecoveryRegistry::get_room_recovery(Id room_id) const {
    const auto state = state_.lock();
    const auto found = state->entries.find(room_id);
    return found == state->entries.end() ? std::nullopt : std::optional(found->second.record);
}

// Returns one record per room in order of room id, whatever its phase.
std::vector<RecoveryRecord> RecoveryRegistry::get_recording_recoveries() const {
    const auto state = state_.lock();
    std::vector<RecoveryRecord> records;
    for (const auto& item : state->entries) records.push_back(item.second.record);
    return records;
}

}  // namespace reelkeeper
