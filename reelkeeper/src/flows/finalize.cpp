/*
 * Closes the task of a recording whose process has ended. The task is marked as finalizing, the
 * room is checked for whether the show is over, and file size, process outcome and that answer
 * give a verdict. Then the segments are closed or the FLV is converted, and the end is stored and
 * announced. The database lock is taken step by step, so it is not held during the room query or
 * the conversion of a single file.
 */
#include "flows/finalize.h"

#include "flows/abandon.h"
#include "flows/conversion.h"
#include "flows/events.h"
#include "store/json.h"
#include "store/rooms.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

// The status goes to the store; the reason and the message go into the announcement.
struct Verdict {
    TaskStatus status;
    StatusReason reason;
    OptionalText message;
};

// The tests run from strongest to weakest. A size of 0 is a failure even after a manual stop. With
// 5000 bytes and no manual stop, an offline room gives completed, while a failed check gives
// interrupted with the check's message. With a manual stop the live check has no say, only how the
// process ended.
Verdict classify(std::int64_t size, const ProcessOutcome& outcome, const LiveVerification& verification) {
    const auto interrupted = [](OptionalText message) {
        return Verdict{TaskStatus::interrupted, StatusReason::interrupted, std::move(message)};
    };
    if (size < 1) return {TaskStatus::failed, StatusReason::failed, "录制已结束，但没有生成有效文件"};
    if (!outcome.manually_stopped) {
        if (verification.result != LiveResult::offline) return interrupted(verification.message);
        return {TaskStatus::completed, StatusReason::stream_ended, "直播已结束，录制已完成"};
    }
    if (outcome.is_clean()) return {TaskStatus::completed, StatusReason::manual_stop, "录制已停止"};
    return interrupted(outcome.forced_stop_reason ? "录制未能正常收尾，已强制停止并保留现有文件，末尾可能不完整"
                                                  : "录制结束时发生异常，已保留现有文件，请检查末尾是否完整");
}

// Serves a single run(). The steps pass their findings on through the fields, so their order
// matters: classify() needs the size and the verification, and close() needs the verdict and the
// result of the conversion.
class Finalizer {
public:
    Finalizer(AppState& app, const Finalization& request) : app_(app), request_(request) {}

    Result<void> run() {
        TRY_ASSIGN(const bool is_running, begin());
        // A task that was closed before is no error, so a repeated call does nothing.
        if (!is_running) return {};

        TRY_ASSIGN(verification_, verify());
        // The size is the one begin_finalizing has just stored. A missing one counts as 0 and so
        // as a failed recording.
        end_.file_size = task_.file_size.value_or(0);
        verdict_ = classify(end_.file_size, request_.outcome, verification_);
        // Fixed before the conversion: a failed conversion changes the message, but the task stays
        // completed.
        end_.status = verdict_.status;
        app_.logs->log_event(
            LogLevel::info, "recording_classified", {task_.id, task_.room_id},
            {{"status", verdict_.status}, {"file_size", end_.file_size}, {"message", verification_.message}});

        if (task_.segment_output) {
            TRY(finalize_segments());
            // Syncing the manifest may have changed the segments, so their sum replaces the size
            // the verdict was based on.
            TRY_ASSIGN(end_.file_size, task_segments_size(*app_.database.lock(), task_.id));
        } else {
            convert_file();
        }
        return close();
    }

private:
    Result<bool> begin() {
        const auto db = app_.database.lock();
        TRY_ASSIGN(const RecordTask task, get_task(*db, request_.task_id));
        // The exit handler has marked the task as finalizing before it gets here, so is_running()
        // has to hold for that state too.
        if (!task.is_running()) return false;
        app_.pacer.mark_auto_recording_stopped(task.room_id);
        TRY_ASSIGN(task_, begin_finalizing(app_, *db, task));
        return true;
    }

    Result<LiveVerification> verify() {
        if (request_.outcome.manually_stopped) {
            log_live_verification(app_, task_, LiveResult::skipped_manual_stop);
            // A verification from the caller still wins, for the sake of its message; no query is
            // made either way.
            return request_.verification.value_or(LiveVerification{LiveResult::skipped_manual_stop});
        }
        if (request_.verification) return *request_.verification;

        TRY_ASSIGN(const LiveRoom room, get_room(*app_.database.lock(), task_.room_id));
        const auto answer = fetch_room_info(app_, room, QueryTrigger::end_check);
        LiveVerification verification = note_live_check(app_, task_, answer);
        // A failed query is a finding, not an error of this step. The result stays
        // LiveResult::failed, which classify() turns into interrupted, and no room info is saved.
        if (!answer) {
            verification.message = fmt::format("录制进程已结束，但无法确认直播状态: {}", answer.error().message);
            return verification;
        }
        TRY(save_room_info(app_, room.id, *answer));
        if (answer->is_live) verification.message = "录制进程已结束，但主播仍在直播";
        return verification;
    }

    Result<void> finalize_segments() {
        // Declared before the lock, so it is destroyed after the lock is released, on the error
        // paths too.
        ConversionBatch batch(app_, request_.guard);
        const auto db = app_.database.lock();
        TRY_ASSIGN(const Manifest manifest, read_manifest_rows(*task_.segment_output));
        // The order counts: the manifest brings the rows up to date, those still open are closed
        // with the verdict's status, and only then are the completed ones queued for conversion.
        TRY(sync_segments_from_manifest(*db, task_.id, *task_.segment_output, manifest));
        TRY(finish_open_segments(*db, task_.id, verdict_.status, manifest, app_.clock.wall()));
        TRY(batch.queue_completed(*db, task_.id));
        TRY_ASSIGN(const RecordTask task, get_task(*db, task_.id));
        emit_segments_changed(app_, task);
        return {};
    }

    void convert_file() {
        // A missing path becomes an empty string, which has no .flv ending, so nothing is
        // converted.
        if (verdict_.status != TaskStatus::completed || !task_.file_path.value_or("").ends_with(".flv") ||
            !load_settings().auto_convert_mp4)
            return;
        if (auto remuxed = convert_flv_file(app_, *task_.file_path)) {
            end_.file_path = remuxed->mp4.path;
            end_.file_size = remuxed->mp4.size;
            // Moves the result away, so the path and size are copied out first.
            remuxed_ = *std::move(remuxed);
        } else {
            // The message can be dereferenced: only a completed verdict gets here, and classify()
            // gives each of those a text.
            verdict_.message = fmt::format("{}；自动转换 MP4 失败，已保留 FLV: {}", *verdict_.message, remuxed.error());
        }
    }

    Result<void> close() {
        const auto db = app_.database.lock();
        std::optional<LiveRoom> room;
        if (request_.apply_auto_policy) {
            TRY_ASSIGN(room, close_with_policy(*db));
        } else {
            TRY(close_task(*db, task_.id, end_));
            TRY_ASSIGN(task_, get_task(*db, task_.id));
        }
        // The FLV goes only after the task has been stored with the MP4's path. If storing fails,
        // the function has returned before this and the FLV is still there. A text from
        // discard_flv replaces the verdict's message, not its status.
        if (auto kept = remuxed_ ? discard_flv(*remuxed_) : std::nullopt) verdict_.message = std::move(kept);
        emit_recording_status(app_, task_, verdict_.reason, verdict_.message, room);
        return {};
    }

    Result<LiveRoom> close_with_policy(Connection& db) {
        TRY_ASSIGN(LiveRoom room, get_room(db, task_.room_id));
        // Stays empty if the policy is skipped. Both conditions below are needed: an exit that
        // failed has cleared the exiting mark, yet a recording it stopped may end only afterwards.
        RoomNotice notice;
        // Quitting says nothing about the show: the room must be watched as before at the next start.
        if (!app_.lifecycle.is_exiting() && !app_.recorder.stopped_for_exit(task_.id)) {
            const RecordingEnd end{.automatic = task_.trigger == Trigger::automatic,
                                   .completed = verdict_.status == TaskStatus::completed,
                                   .manually_stopped = request_.outcome.manually_stopped,
                                   .verification = verification_};
            notice = apply_auto_policy_after_recording(room, end, load_settings(), app_.pacer, app_.clock.wall());
        }

        // Task and room are saved in one call, and the stored versions are what gets announced.
        TRY_ASSIGN(TaskAndRoom stored, close_task_and_save_room(db, task_.id, end_, room));
        task_ = std::move(stored.task);
        app_.logs->log_event(LogLevel::info, "recording_auto_policy", {task_.id, task_.room_id},
                             room_log_details(stored.room, notice));
        emit_room_auto_state(app_, stored.room, notice);
        return stored.room;
    }

    AppState& app_;
    const Finalization& request_;
    RecordTask task_;
    LiveVerification verification_;
    Verdict verdict_{};
    TaskEnd end_;
    // Set only after a successful conversion; tells close() that there is an FLV to discard.
    std::optional<Remuxed> remuxed_;
};

}  // namespace

Result<void> finalize_recording(AppState& app, const Finalization& request) {
    const auto result = Finalizer(app, request).run();
    // run() has let go of its own database lock by now, so it can be taken again here.
    if (!result) abandon_task(app, *app.database.lock(), request.task_id, result.error());
    return result;
}

Result<RecordTask> begin_finalizing(AppState& app, Connection& db, const RecordTask& task) {
    TRY_ASSIGN(const std::int64_t size, recorded_size(db, task));
    TRY(mark_task_finalizing(db, task.id, size));
    // Read back, so that the announcement and the caller get the row as stored, size included.
    TRY_ASSIGN(RecordTask marked, get_task(db, task.id));
    emit_recording_status(app, marked, StatusReason::finalizing);
    return marked;
}

// Maps the answer to failed, live or offline. Only a failed query carries a rate limit flag and a
// message.
LiveVerification note_live_check(AppState& app, const RecordTask& task, const QueryResult<RoomInfo>& answer) {
    if (!answer) {
        log_live_verification(app, task, LiveResult::failed, answer.error());
        return {LiveResult::failed, answer.error().rate_limited, answer.error().message};
    }
    const LiveResult result = answer->is_live ? LiveResult::live : LiveResult::offline;
    log_live_verification(app, task, result);
    return {result};
}

}  // namespace reelkeeper
