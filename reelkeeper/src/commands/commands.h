#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/updater.h"
#include "flows/app_state.h"

// The bodies of the front end's commands. Each that changes something is refused once the program is exiting, and none
// deletes a recording's files.

namespace reelkeeper {

// Rooms.
[[nodiscard]] Result<std::vector<LiveRoom>> get_rooms(AppState& app);
[[nodiscard]] Result<LiveRoom> add_room(AppState& app, const std::string& url);
[[nodiscard]] Result<LiveRoom> refresh_room(AppState& app, Id room_id);
/// Refuses a room that has tasks, unless `cascade` confirms that they go too.
[[nodiscard]] Result<void> delete_room(AppState& app, Id room_id, std::optional<bool> cascade);
[[nodiscard]] Result<std::int64_t> get_room_task_count(AppState& app, Id room_id);
/// Switching off stops no recording.
[[nodiscard]] Result<LiveRoom> set_room_auto_record(AppState& app, Id room_id, bool enabled);
[[nodiscard]] Result<LiveRoom> set_room_auto_config(AppState& app, Id room_id, AutoMonitorMode mode,
                                                    const OptionalText& daily_time);
[[nodiscard]] Result<LiveRoom> set_room_auto_schedule(AppState& app, Id room_id, const OptionalText& daily_time);

// Recording.
/// For a room that is offline it fails, and leaves a waiting task.
[[nodiscard]] Result<RecordTask> start_record(AppState& app, Id room_id);
/// Returns the task once it is finalised.
[[nodiscard]] Result<RecordTask> stop_record(AppState& app, Id task_id);
[[nodiscard]] Result<std::vector<RecoveryRecord>> get_recording_recoveries(AppState& app);
[[nodiscard]] Result<bool> cancel_recording_recovery(AppState& app, Id room_id, std::uint64_t recovery_id);
/// Not a command: ends the room's recovery and waits for that. False, with nothing done, if its restart is recording.
[[nodiscard]] Result<bool> take_room_from_recovery(AppState& app, Id room_id);

// The history. The conversions return the MP4's path.
[[nodiscard]] Result<std::vector<RecordTask>> get_tasks(AppState& app);
[[nodiscard]] Result<void> delete_task(AppState& app, Id task_id);
[[nodiscard]] Result<void> delete_segment(AppState& app, Id segment_id);
[[nodiscard]] Result<std::string> convert_to_mp4(AppState& app, Id task_id);
[[nodiscard]] Result<std::string> convert_segment_to_mp4(AppState& app, Id segment_id);

// The program. In both directions `db_path` is that of the database in use; only the migration changes it.
[[nodiscard]] Result<AppSettings> get_settings_cmd(AppState& app);
[[nodiscard]] Result<AppSettings> save_settings_cmd(AppState& app, AppSettings settings);
[[nodiscard]] Result<std::string> migrate_db_cmd(AppState& app, const std::string& new_path);
[[nodiscard]] Result<std::optional<UpdateInfo>> check_for_update(AppState& app);
[[nodiscard]] Result<RecordingLogInfo> get_recording_log_info(AppState& app);
[[nodiscard]] Result<LifecycleStatus> get_lifecycle_status(AppState& app);
[[nodiscard]] Result<bool> is_autostart_available(AppState& app);

}  // namespace reelkeeper
