/*
 * Adds, refreshes, configures and deletes rooms. Queries to the network run before the database is
 * locked for the change, so a slow reply holds up nobody else. Switching automatic recording and
 * deleting a room also touch recoveries, so they take the operation lock first and the database
 * lock second. Changes to monitoring go out through `publish_room`, and the pacer is told after
 * that has succeeded.
 */
#include "automation/schedule.h"
#include "commands/commands.h"
#include "flows/events.h"
#include "flows/recovery_runtime.h"
#include "store/rooms.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

// Serves both configuration commands: without a `mode` the room keeps the one it has. The room is
// read, changed and published under one database lock, so no other writer's change is lost in
// between. A schedule that is refused leaves the stored room untouched.
Result<LiveRoom> configure_room(AppState& app, Id room_id, std::optional<AutoMonitorMode> mode,
                                const OptionalText& daily_time) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    const auto db = app.database.lock();
    TRY_ASSIGN(LiveRoom room, get_room(*db, room_id));
    TRY(apply_auto_schedule_config(room, mode.value_or(room.auto_monitor_mode), daily_time,
                                   load_settings().auto_monitor_window_hours, app.clock.wall()));
    return publish_room(app, *db, room, {RoomReason::configured, "录制设置已保存"});
}

/// Whether the room has a recovery that would give way to its deletion.
bool is_between_recordings(AppState& app, Id room_id) {
    // The first test has to come first: it makes sure there is a recovery to dereference.
    return app.recoveries.has_active_recovery(room_id) &&
           app.recoveries.get_room_recovery(room_id)->phase != RecoveryPhase::recording;
}

}  // namespace

Result<std::vector<LiveRoom>> get_rooms(AppState& app) {
    return list_rooms(*app.database.lock());
}

Result<LiveRoom> add_room(AppState& app, const std::string& url) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    // No lock is held during this query, and the task group's token can end it.
    const auto info = app.douyin.query_room(url, load_settings(), QueryTrigger::add_room, app.tasks.token());
    if (!info) return std::unexpected(info.error().message);
    const auto db = app.database.lock();
    TRY_ASSIGN(const Id room_id, insert_room(*db, *info));
    // Read back, so that the caller gets the room as stored, with its id.
    return get_room(*db, room_id);
}

Result<LiveRoom> refresh_room(AppState& app, Id room_id) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    TRY_ASSIGN(const LiveRoom room, get_room(*app.database.lock(), room_id));
    const auto info = fetch_room_info(app, room, QueryTrigger::refresh);
    if (!info) return std::unexpected(info.error().message);
    // Takes the room's id and not the copy read above, which may be out of date after the query.
    return save_room_info(app, room_id, *info);
}

Result<void> delete_room(AppState& app, Id room_id, std::optional<bool> cascade) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    // Until the user has confirmed, the room may yet stay, and so must its recovery.
    const bool confirmed = cascade.value_or(false);
    if (confirmed) TRY(take_room_from_recovery(app, room_id));

    // `take_room_from_recovery` has released this lock again, and a recording may have started
    // since. The state is therefore checked afresh, and both locks are held until the room is
    // gone.
    const std::lock_guard operation(app.operation_lock);
    const auto db = app.database.lock();
    TRY_ASSIGN(const bool has_busy_task, count_busy_room_tasks(*db, room_id));
    const bool busy = has_busy_task || app.recoveries.has_active_recovery(room_id);
    TRY_ASSIGN(const std::int64_t tasks, count_room_tasks(*db, room_id));
    // With three tasks and no confirmation, an idle room asks for one, and so does a room between
    // two recordings, because confirming would end its recovery. A room that is recording skips
    // the question, as a yes would not help, and gets the refusal below. An idle room without
    // tasks is deleted at once.
    if (tasks > 0 && !confirmed && (!busy || is_between_recordings(app, room_id)))
        return fail("该房间还有 {} 个录制任务，请确认删除", tasks);
    if (busy) return fail("该房间正在录制或结束处理中，请先停止录制");

    TRY(delete_room_cascade(*db, room_id));
    // Comes last, so a failed deletion leaves the pacing of a room that still exists.
    app.pacer.forget_room_pacing(room_id);
    return {};
}

Result<std::int64_t> get_room_task_count(AppState& app, Id room_id) {
    return count_room_tasks(*app.database.lock(), room_id);
}

Result<LiveRoom> set_room_auto_record(AppState& app, Id room_id, bool enabled) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    const std::lock_guard operation(app.operation_lock);
    // Ends a recovery that automatic recording began; one that goes back to a manual start carries
    // on.
    if (const auto recovery = app.recoveries.get_room_recovery(room_id);
        !enabled && recovery && recovery->trigger == Trigger::automatic)
        cancel_room_recovery(app, room_id, RecoveryStopCause::auto_record_disabled);

    const auto db = app.database.lock();
    TRY_ASSIGN(LiveRoom room, get_room(*db, room_id));
    if (enabled) {
        start_auto_monitoring(room, load_settings().auto_monitor_window_hours, app.clock.wall());
        TRY_ASSIGN(room, publish_room(app, *db, room, {RoomReason::enabled, "自动录制已开启，正在检查直播状态"}));
        // The room must be published as enabled before the check is asked for.
        app.pacer.check_room_now(room_id);
    } else {
        stop_auto_monitoring(room);
        TRY_ASSIGN(room,
                   publish_room(app, *db, room, {RoomReason::disabled, "自动录制已关闭；正在进行的录制不会停止"}));
        app.pacer.forget_room_pacing(room_id);
    }
    return room;
}

Result<LiveRoom> set_room_auto_config(AppState& app, Id room_id, AutoMonitorMode mode, const OptionalText& daily_time) {
    return configure_room(app, room_id, mode, daily_time);
}

Result<LiveRoom> set_room_auto_schedule(AppState& app, Id room_id, const OptionalText& daily_time) {
    // No mode is given, so just the time of day changes.
    return configure_room(app, room_id, std::nullopt, daily_time);
}

}  // namespace reelkeeper
