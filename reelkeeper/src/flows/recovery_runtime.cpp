/*
 * Brings a room whose recording broke off back to recording, and settles the broken task on the
 * way. A run alternates between querying the room and waiting until a new process runs or the
 * recovery has to end; it then closes the recovery and applies the room's policy under the
 * operation lock. A recovery can be cancelled from another thread meanwhile, so the run asks about
 * its state again after a query, after a wait and once more under that lock. The remaining
 * functions follow the media of a restarted recording, and cancel recoveries for callers that
 * already hold the operation lock.
 */
#include "flows/recovery_runtime.h"

#include <nlohmann/json.hpp>

#include "flows/events.h"
#include "flows/start.h"
#include "store/rooms.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;

constexpr const char* out_of_time = "已到最长恢复时间";

class RecoveryRun {
public:
    RecoveryRun(AppState& app, const RecoveryHandle& handle, Finalization broken)
        : app_(app), handle_(handle), broken_(std::move(broken)) {}

    Result<void> run() {
        TRY(read_task_and_room(*app_.database.lock()));
        // The room was live a moment ago, and its address gave nothing or soon broke. Asking again at once, over and
        // over, would only make Douyin limit the queries, and that ends the recovery.
        if (handle_.restart_had_no_media || handle_.restart_was_brief) {
            last_error_ =
                handle_.restart_had_no_media ? "录制已结束，但没有生成有效文件" : "恢复的录制不到一分钟又断流";
            wait();
        }
        // The first query goes out as the end check of the broken recording, those after a wait as
        // recovery queries. If the recovery is over before the first one, nothing is asked, and
        // `end` still finalises the task.
        for (auto trigger = QueryTrigger::end_check; !is_over(); trigger = QueryTrigger::recovery) {
            TRY_ASSIGN(const Next next, attempt(trigger));
            if (next == Next::recording) return {};
            if (next == Next::end) break;
            wait();
        }
        return end();
    }

private:
    enum class Next { wait, end, recording };

    Result<void> read_task_and_room(Connection& db) {
        TRY_ASSIGN(room_, get_room(db, handle_.room_id));
        TRY_ASSIGN(task_, get_task(db, broken_.task_id));
        return {};
    }

    // Without the operation lock the answer may be outdated at once, because cancellations are
    // made under that lock. Callers that act on the answer and can't bear that hold it, as
    // `attempt` does before it saves.
    bool is_over() const {
        return !recovery_still_open(handle_, app_.clock.now()) || !app_.recoveries.is_recovery_current(handle_) ||
               app_.tasks.token().stop_requested();
    }

    Result<Next> attempt(QueryTrigger trigger) {
        emit_recovery_changed(app_, app_.recoveries.begin_recovery_attempt(handle_), RecoveryEvent::attempt);
        const QueryRecovery limit{handle_.recovery_id, room_.id, task_.id, handle_.stop->token(), handle_.deadline};
        // No lock is held during the query, so a slow answer blocks neither starts nor
        // cancellations. The limit hands over the recovery's stop token and deadline.
        const auto answer = fetch_room_info(app_, room_, trigger, limit);
        {
            const std::lock_guard operation(app_.operation_lock);
            // The recovery may have been cancelled during the query. A cancellation needs the
            // operation lock, so none can come between this check and the save.
            if (is_over()) return Next::end;
            if (answer) TRY(save_room_info(app_, room_.id, *answer));
        }

        // Kept in the member because it is used twice: for finalising the broken task, and for the
        // room's policy in `end`.
        verification_ = note_live_check(app_, task_, answer);
        if (!answer) {
            const RoomQueryError& error = answer.error();
            // A rate limit or a rejected session ends the recovery as failed. After any other
            // query error the room is asked again when the wait is over.
            return error.rate_limited || error.session_rejected ? end_as(RecoveryPhase::failed, error.message)
                                                                : wait_after(error.message);
        }
        if (!answer->is_live) return end_as(RecoveryPhase::offline, std::nullopt);

        // This has to come before the restart: when that succeeds, `run` returns without passing
        // through `end`, and nothing else in the run would finalise the broken task.
        TRY(finalize_broken_task("直播仍在进行，正在断流恢复"));
        if (answer->stream_url.empty()) return wait_after("直播中，但接口没有返回可用地址");
        return restart(answer->stream_url);
    }

    Next restart(const std::string& stream_url) {
        emit_recovery_changed(app_, app_.recoveries.mark_recovery_starting(handle_), RecoveryEvent::starting);
        const auto task = start_recording(
            app_, {.room_id = room_.id, .stream_url = stream_url, .trigger = task_.trigger, .recovery = handle_});
        if (task) return Next::recording;
        if (task.error().kind == StartError::Kind::failed) return end_as(RecoveryPhase::failed, task.error().text);
        return Next::end;
    }

    Next wait_after(std::string error) {
        last_error_ = std::move(error);
        return Next::wait;
    }

    Next end_as(RecoveryPhase phase, OptionalText error) {
        end_phase_ = phase;
        last_error_ = std::move(error);
        return Next::end;
    }

    // Sleeps for the scheduled span, but not past the deadline: with a span of 30 seconds and 10
    // left, it wakes after 10. If no wait could be scheduled it returns at once, and the loop in
    // `run` decides whether to go on.
    void wait() {
        if (is_over()) return;
        const auto scheduled = app_.recoveries.schedule_recovery_wait(handle_, last_error_.value_or(""));
        if (!scheduled) return;
        const platform::Instant until = std::min(app_.clock.now() + scheduled->span, handle_.deadline);
        emit_recovery_changed(app_, scheduled->record, RecoveryEvent::waiting);
        // A cancelled recovery and a shutdown of the tasks each cut the sleep short.
        const platform::StopScope cancelled({handle_.stop->token(), app_.tasks.token()});
        app_.clock.sleep_until(until, cancelled.token());
    }

    /// The room's policy is applied once, when the recovery ends; not for each task on the way.
    Result<void> finalize_broken_task(OptionalText note) {
        // The flag goes up before the work. A room that is live three times in a row without a
        // usable address has its task finalised at the first, and the call in `end` then does
        // nothing.
        if (std::exchange(finalized_, true)) return {};
        broken_.verification = verification_;
        // The note replaces the message in this copy alone; `verification_` keeps its own for the
        // policy.
        broken_.verification->message = std::move(note);
        broken_.apply_auto_policy = false;
        return finalize_recording(app_, broken_);
    }

    void heed_cancellation() {
        if (handle_.stop->cause()) end_as(RecoveryPhase::cancelled, "断流恢复已取消");
    }

    Result<void> end() {
        // The order ranks the outcomes: a passed deadline replaces what the loop found, and a
        // cancellation replaces both.
        if (app_.clock.now() >= handle_.deadline) end_as(RecoveryPhase::exhausted, out_of_time);
        heed_cancellation();
        TRY(finalize_broken_task(last_error_));

        const std::lock_guard operation(app_.operation_lock);
        // Asked a second time because a cancellation may have arrived while the task was being
        // finalised, which happens before the lock is taken.
        heed_cancellation();
        const auto record = app_.recoveries.get_room_recovery(room_.id);
        // The room may have no recovery left, or a different one. This run must then neither
        // change the room nor announce an end.
        if (!record || record->recovery_id != handle_.recovery_id) return {};

        // The database lock comes after the operation lock, as in a start. Taking them in opposite
        // orders could deadlock two threads.
        const auto db = app_.database.lock();
        // The copies date from the start of the run. The policy needs the task's status as it is
        // after finalising, and the room as it is stored now.
        TRY(read_task_and_room(*db));
        TRY(apply_auto_policy(*db));
        emit_recovery_changed(app_, app_.recoveries.finish_recovery(handle_, end_phase_, last_error_),
                              RecoveryEvent::ended);
        return {};
    }

    // Applies when the recovery ended by itself or by a manual stop, which the policy is told of.
    // On any other cause, such as `program_exit`, the room stays as it is.
    Result<void> apply_auto_policy(Connection& db) {
        const auto cause = handle_.stop->cause();
        const bool manually_stopped = cause == RecoveryStopCause::manual_stop;
        if (app_.lifecycle.is_exiting() || (cause && !manually_stopped)) return {};
        const RecordingEnd ending{.automatic = task_.trigger == Trigger::automatic,
                                  .completed = task_.status == TaskStatus::completed,
                                  .manually_stopped = manually_stopped,
                                  .verification = verification_};
        const RoomNotice notice =
            apply_auto_policy_after_recording(room_, ending, load_settings(), app_.pacer, app_.clock.wall());
        TRY(publish_room(app_, db, room_, notice));
        return {};
    }

    AppState& app_;
    // Borrowed, so the handle must outlive the run. `attempt_recovery_restart` ensures that by
    // finishing the run before it returns.
    const RecoveryHandle& handle_;
    Finalization broken_;
    bool finalized_ = false;
    LiveRoom room_;
    RecordTask task_;
    LiveVerification verification_;
    // This phase stands when the loop ends without an attempt having set another.
    RecoveryPhase end_phase_ = RecoveryPhase::exhausted;
    OptionalText last_error_ = out_of_time;
};

// Takes the operation lock anew for each look and sleeps without it, so that starts and
// cancellations get their turn. It ends once the room has no active recovery, or the process has
// ended or has no progress to show.
void watch_recovery_media(AppState& app, Id room_id, Id task_id, const std::stop_token& stop) {
    while (app.clock.sleep_for(500ms, stop)) {
        const std::lock_guard operation(app.operation_lock);
        if (app.lifecycle.is_exiting() || !app.recoveries.has_active_recovery(room_id)) return;
        const auto progress = app.recorder.process_progress_snapshot(task_id);
        if (!progress || progress->ended_at) return;
        note_recovery_media(app, room_id, task_id, *progress);
    }
}

}  // namespace

Result<void> attempt_recovery_restart(AppState& app, const RecoveryHandle& recovery, Finalization broken) {
    return RecoveryRun(app, recovery, std::move(broken)).run();
}

void spawn_recovery_media_watch(AppState& app, Id room_id, Id task_id) {
    const auto spawned = app.tasks.spawn(
        [&app, room_id, task_id](std::stop_token stop) { watch_recovery_media(app, room_id, task_id, stop); });
    // The exit handler still takes the media that it finds, so the recovery only learns of it late.
    if (!spawned)
        app.logs->log_event(LogLevel::error, "recovery_media_watch_failed", {.task_id = task_id, .room_id = room_id},
                            {{"error", spawned.error().message}});
}

void note_recovery_media(AppState& app, Id room_id, Id task_id, const RecordingProgress& progress) {
    if (!progress.has_media()) return;
    const bool stable = progress.is_stable(app.clock.now());
    emit_recovery_changed(app, app.recoveries.mark_recovery_media(room_id, task_id, stable),
                          stable ? RecoveryEvent::stable : RecoveryEvent::media_received);
}

bool cancel_room_recovery(AppState& app, Id room_id, RecoveryStopCause cause,
                          std::optional<std::uint64_t> recovery_id) {
    const auto cancelled = app.recoveries.cancel(room_id, recovery_id, cause);
    if (!cancelled) return false;
    // The exit flow stops the processes itself, and wants no further checks.
    if (cause != RecoveryStopCause::program_exit) {
        // A recovery that is waiting or querying has no process to stop; its run learns of the
        // cancellation through the stop token.
        if (cancelled->was_recording) app.recorder.request_process_stop(cancelled->record.task_id);
        app.pacer.schedule_next_check(room_id, load_settings().auto_check_interval_secs);
    }
    emit_recovery_changed(app, cancelled->record, RecoveryEvent::cancelled);
    return true;
}

void cancel_all_recoveries(AppState& app, RecoveryStopCause cause) {
    // With the id, only the recovery that was listed is cancelled, whatever else its room may
    // have.
    for (const RecoveryRecord& record : app.recoveries.get_recording_recoveries())
        cancel_room_recovery(app, record.room_id, cause, record.recovery_id);
}

}  // namespace reelkeeper
