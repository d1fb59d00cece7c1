#include "flows/events.h"

#include "platform/environment.h"
#include "store/json.h"
#include "store/rooms.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

LogLevel warning_if(bool condition) {
    return condition ? LogLevel::warning : LogLevel::info;
}

OptionalText local_text(const std::optional<platform::Time>& time) {
    if (!time) return std::nullopt;
    return platform::format_rfc3339(*time, {.zone = platform::Rfc3339::Zone::local});
}

}  // namespace

void emit_recording_status(AppState& app, const RecordTask& task, StatusReason reason, const OptionalText& message,
                           const std::optional<LiveRoom>& room) {
    app.logs->log_event(warning_if(reason == StatusReason::failed || reason == StatusReason::interrupted),
                        "recording_status", {task.id, task.room_id},
                        {{"reason", reason},
                         {"status", task.status},
                         {"trigger", task.trigger},
                         {"recovery_from_task_id", task.recovery_from_task_id},
                         {"file_path", task.file_path},
                         {"file_size", task.file_size},
                         {"message", message}});
    const OrderedJson event{{"task", task}, {"room", room}, {"reason", reason}, {"message", message}};
    app.shell.emit_event("recording-status-changed", platform::write_json(event));
}

void emit_segments_changed(AppState& app, const RecordTask& task) {
    app.shell.emit_event("recording-segments-changed", json_text(task));
}

Result<void> emit_segments_changed(AppState& app, Id task_id) {
    // Tasks carry no revision. The lock keeps an older picture from being sent after a newer one.
    const auto db = app.database.lock();
    TRY_ASSIGN(const RecordTask task, get_task(*db, task_id));
    emit_segments_changed(app, task);
    return {};
}

void emit_room_auto_state(AppState& app, const LiveRoom& room, const RoomNotice& notice) {
    if (notice.message) {
        app.logs->log_event(warning_if(notice.reason == RoomReason::backoff || notice.reason == RoomReason::paused),
                            "auto_monitor_changed", {.room_id = room.id}, room_log_details(room, notice));
    }
    const OrderedJson event{{"room", room}, {"reason", notice.reason}, {"message", notice.message}};
    app.shell.emit_event("room-auto-recording-changed", platform::write_json(event));
}

Result<LiveRoom> publish_room(AppState& app, Connection& db, const LiveRoom& room, const RoomNotice& notice) {
    TRY_ASSIGN(LiveRoom stored, save_room_auto_state(db, room));
    emit_room_auto_state(app, stored, notice);
    return stored;
}

void emit_recovery_changed(AppState& app, const std::optional<RecoveryRecord>& record, RecoveryEvent event) {
    if (!record) return;
    app.logs->log_event(LogLevel::info, fmt::format("recovery_{}", word(event)), {record->task_id, record->room_id},
                        {{"recovery_id", record->recovery_id},
                         {"from_task_id", record->from_task_id},
                         {"phase", record->phase},
                         {"attempts", record->attempts},
                         {"deadline", local_text(record->deadline)},
                         {"next_attempt_at", local_text(record->next_attempt_at)},
                         {"error", record->last_error}});
    app.shell.emit_event("recording-recovery-changed", json_text(*record));
}

void emit_lifecycle_status(AppState& app) {
    app.shell.emit_event("lifecycle-status-changed", json_text(app.lifecycle.lifecycle_snapshot()));
}

void report_desktop_error(AppState& app, const std::string& text) {
    platform::write_standard_error(text + "\n");
    app.lifecycle.set_lifecycle_message(text, false);
    emit_lifecycle_status(app);
}

Json room_log_details(const LiveRoom& room, const RoomNotice& notice) {
    return {{"reason", notice.reason},
            {"message", notice.message},
            {"platform_room_id", room.room_id},
            {"mode", room.auto_monitor_mode},
            {"enabled", room.auto_record_enabled},
            {"retry_at", room.auto_record_retry_at},
            {"monitor_until", room.auto_record_until},
            {"daily_time", room.auto_record_daily_time}};
}

void log_live_verification(AppState& app, const RecordTask& task, LiveResult result,
                           const std::optional<RoomQueryError>& error) {
    app.logs->log_event(warning_if(error.has_value()), "recording_live_verification", {task.id, task.room_id},
                        {{"result", result},
                         {"rate_limited", error && error->rate_limited},
                         {"error", error ? error->message : OptionalText()}});
}

}  // namespace reelkeeper
