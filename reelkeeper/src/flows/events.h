#pragma once

#include "automation/auto_policy.h"
#include "flows/app_state.h"

// What the front end is told, with the log entries that go with it. Unless said otherwise, any lock may be held.

namespace reelkeeper {

enum class StatusReason {
    finalizing,
    stream_ended,
    manual_stop,
    interrupted,
    failed,
    auto_started,
    recovery_started,
    conversion_started,
    conversion_finished,
};
constexpr auto words(StatusReason) {
    return word_table("finalizing", "stream_ended", "manual_stop", "interrupted", "failed", "auto_started",
                      "recovery_started", "conversion_started", "conversion_finished");
}

enum class RecoveryEvent {
    started,
    attempt,
    starting,
    waiting,
    process_started,
    media_received,
    stable,
    ended,
    failed,
    cancelled,
};
constexpr auto words(RecoveryEvent) {
    return word_table("started", "attempt", "starting", "waiting", "process_started", "media_received", "stable",
                      "ended", "failed", "cancelled");
}

void emit_recording_status(AppState& app, const RecordTask& task, StatusReason reason, const OptionalText& message = {},
                           const std::optional<LiveRoom>& room = {});

void emit_segments_changed(AppState& app, const RecordTask& task);
/// Reads the task first, so the caller must not hold the database lock.
[[nodiscard]] Result<void> emit_segments_changed(AppState& app, Id task_id);

void emit_room_auto_state(AppState& app, const LiveRoom& room, const RoomNotice& notice);
/// Saves the room's automatic state and announces it. Returns the room as stored.
[[nodiscard]] Result<LiveRoom> publish_room(AppState& app, Connection& db, const LiveRoom& room,
                                            const RoomNotice& notice);

/// Does nothing without a record, which is how the registry says that nothing changed.
void emit_recovery_changed(AppState& app, const std::optional<RecoveryRecord>& record, RecoveryEvent event);

void emit_lifecycle_status(AppState& app);
/// Tells the user of a failure of the window, the tray or the autostart entry.
void report_desktop_error(AppState& app, const std::string& text);

[[nodiscard]] nlohmann::json room_log_details(const LiveRoom& room, const RoomNotice& notice);
/// Logs what the check after a recording found, or why it failed.
void log_live_verification(AppState& app, const RecordTask& task, LiveResult result,
                           const std::optional<RoomQueryError>& error = {});

}  // namespace reelkeeper
