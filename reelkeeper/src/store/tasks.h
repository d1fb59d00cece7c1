#pragma once

#include <vector>

#include "store/connection.h"
#include "store/records.h"

// The statements that write return the number of rows changed.

namespace reelkeeper {

/// The new task is waiting, and starts now.
[[nodiscard]] Result<Id> insert_task(Connection& db, Id room_id, const StoredWord<Trigger>& trigger);
/// With their plans and segments, newest first.
[[nodiscard]] Result<std::vector<RecordTask>> list_tasks(Connection& db);
[[nodiscard]] Result<RecordTask> get_task(Connection& db, Id task_id);
/// The tasks that are recording or finalizing.
[[nodiscard]] Result<std::vector<Id>> list_running_tasks(Connection& db);

[[nodiscard]] Result<int> set_task_status(Connection& db, Id task_id, const StoredWord<TaskStatus>& status);
/// No path keeps the stored one.
[[nodiscard]] Result<int> set_task_status_and_file(Connection& db, Id task_id, TaskStatus status,
                                                   const OptionalText& file_path);
[[nodiscard]] Result<int> link_recovery_task(Connection& db, Id task_id, Id interrupted_task_id);
/// Touches only a running task. The first call fixes the end time.
[[nodiscard]] Result<int> mark_task_finalizing(Connection& db, Id task_id, std::int64_t file_size);

struct TaskEnd {
    StoredWord<TaskStatus> status;
    OptionalText file_path;  ///< None keeps the stored one.
    std::int64_t file_size = 0;
};

struct TaskAndRoom {
    RecordTask task;
    LiveRoom room;
};

/// Keeps an end time that is stored already.
[[nodiscard]] Result<int> close_task(Connection& db, Id task_id, const TaskEnd& end);
/// Stores the task's end and the room's automatic state together, or neither.
[[nodiscard]] Result<TaskAndRoom> close_task_and_save_room(Connection& db, Id task_id, const TaskEnd& end,
                                                           const LiveRoom& room);
/// Removes the task with its plan and segments, but no file.
[[nodiscard]] Result<void> delete_task_rows(Connection& db, Id task_id);

/// Whether any task is running, or any segment waits for its conversion or is in it.
[[nodiscard]] Result<bool> store_is_busy(Connection& db);
/// The same for one room.
[[nodiscard]] Result<bool> count_busy_room_tasks(Connection& db, Id room_id);
/// Whether a task of the room is recording or finalizing. The conversions of its segments may go on beside a new one.
[[nodiscard]] Result<bool> room_has_running_task(Connection& db, Id room_id);
/// Finalizing does not count here.
[[nodiscard]] Result<bool> room_has_recording_task(Connection& db, Id room_id);
[[nodiscard]] Result<std::int64_t> count_room_tasks(Connection& db, Id room_id);

}  // namespace reelkeeper
