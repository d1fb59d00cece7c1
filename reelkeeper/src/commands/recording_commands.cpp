/*
 * Starts and stops recordings by hand, and settles who owns a room when an automatic recovery is
 * working on it. Starting first takes the room from its recovery, then asks whether it is live,
 * then records. Stopping first files the request under the operation and database locks, then
 * waits for the process with neither held, because the handler that ends a recording needs locks
 * of its own. That order must stay, or the wait could block the very work it waits for.
 */
#include "automation/schedule.h"
#include "commands/commands.h"
#include "flows/events.h"
#include "flows/finalize.h"
#include "flows/recovery_runtime.h"
#include "flows/start.h"
#include "store/json.h"
#include "store/rooms.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

// Asks for the room's current state and stores it before the recording starts, so the saved room
// is up to date even if it proves to be offline. A failed query is logged with its stage and
// whether it was rate limited, while the caller gets just the message.
Result<RoomInfo> check_before_start(AppState& app, Id room_id) {
    TRY_ASSIGN(const LiveRoom room, get_room(*app.database.lock(), room_id));
    auto info = fetch_room_info(app, room, QueryTrigger::manual_start);
    if (!info) {
        app.logs->log_event(LogLevel::error, "recording_start_failed", {.room_id = room_id},
                            {{"trigger", Trigger::manual},
                             {"stage", "live_check"},
                             {"error", info.error().message},
                             {"rate_limited", info.error().rate_limited}});
        return std::unexpected(info.error().message);
    }
    TRY(save_room_info(app, room_id, *info));
    return *std::move(info);
}

/// Continuous monitoring would start the recording again at once.
Result<void> disarm_continuous_on_stop(AppState& app, Connection& db, Id room_id) {
    TRY_ASSIGN(LiveRoom room, get_room(db, room_id));
    // Only continuous monitoring is switched off; a room on a schedule keeps its setting.
    if (!room.auto_record_enabled || room.auto_monitor_mode != AutoMonitorMode::continuous) return {};
    stop_auto_monitoring(room);
    TRY(publish_room(app, db, room, {RoomReason::disabled, "已关闭持续监控，正在停止录制"}));
    // The room is no longer monitored, so its pacing is dropped too.
    app.pacer.forget_room_pacing(room_id);
    return {};
}

Result<void> request_stop(AppState& app, Id task_id) {
    const std::lock_guard operation(app.operation_lock);
    const auto db = app.database.lock();
    TRY_ASSIGN(const RecordTask task, get_task(*db, task_id));
    // Read before the cancellation below, after which the recovery could no longer be relied on to
    // cover the task.
    const bool covered = app.recoveries.recovery_covers_task(task.room_id, task_id);
    // This asks and does not wait; `stop_record` waits once the locks here are released.
    app.recorder.request_process_stop(task_id);
    if (covered) cancel_room_recovery(app, task.room_id, RecoveryStopCause::manual_stop);
    app.logs->log_event(LogLevel::info, "recording_stop_requested", {task_id, task.room_id}, {{"status", task.status}});
    // A task that has already ended and has no recovery leaves monitoring alone, so stopping an
    // old entry of the history does not disarm the room.
    return covered || task.is_running() ? disarm_continuous_on_stop(app, *db, task.room_id) : Result<void>();
}

// Closes a task whose row says "recording" though the recorder had no process for it. Other states
// are left as they are, such as that of a waiting task.
Result<void> finalize_if_orphaned(AppState& app, Id task_id) {
    constexpr const char* error = "未找到对应的 FFmpeg 进程";
    TRY_ASSIGN(const RecordTask task, get_task(*app.database.lock(), task_id));
    if (task.status != TaskStatus::recording) return {};
    app.logs->log_event(LogLevel::error, "recording_process_missing", {task_id, task.room_id}, {{"error", error}});
    return finalize_recording(app, {task_id, {.wait_error = error, .manually_stopped = true}});
}

}  // namespace

Result<bool> take_room_from_recovery(AppState& app, Id room_id) {
    std::unique_lock operation(app.operation_lock);
    if (!app.recoveries.has_active_recovery(room_id)) return true;
    // Copied, because the phase and the task's id are used after the recovery has been cancelled.
    const RecoveryRecord recovery = *app.recoveries.get_room_recovery(room_id);
    if (recovery.phase == RecoveryPhase::recording) return false;
    cancel_room_recovery(app, room_id, RecoveryStopCause::room_taken);

    // The recovery runs in the exit handler of its latest task, and takes the operation lock to end.
    operation.unlock();
    TRY(app.recorder.stop_process_and_wait(recovery.task_id));
    return true;
}

Result<RecordTask> start_record(AppState& app, Id room_id) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    TRY_ASSIGN(const bool is_free, take_room_from_recovery(app, room_id));
    if (!is_free) return fail("该直播间已经在录制");
    TRY_ASSIGN(const RoomInfo info, check_before_start(app, room_id));
    // The query may have taken a while, and an exit may have begun meanwhile.
    if (app.lifecycle.is_exiting()) return fail("{}", refused_while_exiting);

    if (!info.is_live) {
        // The task is inserted although the call fails, so the attempt shows in the history.
        TRY_ASSIGN(const Id task_id, insert_task(*app.database.lock(), room_id, Trigger::manual));
        app.logs->log_event(LogLevel::info, "recording_not_live", {task_id, room_id}, {{"trigger", Trigger::manual}});
        return fail("主播未开播，任务已创建但未开始录制");
    }
    auto task = start_recording(app, {room_id, info.stream_url, Trigger::manual});
    if (!task) return std::unexpected(task.error().text);
    return *std::move(task);
}

Result<RecordTask> stop_record(AppState& app, Id task_id) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    TRY(request_stop(app, task_id));
    // False means there was no process to wait for, and so no exit handler to finalise the task.
    TRY_ASSIGN(const bool had_process, app.recorder.stop_process_and_wait(task_id));
    if (!had_process) TRY(finalize_if_orphaned(app, task_id));
    // Read again at the end, as the status has changed since the request.
    return get_task(*app.database.lock(), task_id);
}

Result<std::vector<RecoveryRecord>> get_recording_recoveries(AppState& app) {
    return app.recoveries.get_recording_recoveries();
}

Result<bool> cancel_recording_recovery(AppState& app, Id room_id, std::uint64_t recovery_id) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    const std::lock_guard operation(app.operation_lock);
    // The id goes along so that the request names one recovery, and not just whichever the room
    // has by now.
    return cancel_room_recovery(app, room_id, RecoveryStopCause::user_cancel, recovery_id);
}

}  // namespace reelkeeper
