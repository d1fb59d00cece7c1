/*
 * Reads and writes the rows of `record_tasks` over the caller's connection. A read has two stages:
 * `task_from_row` fills the plain columns, then `add_plan_and_segments` fetches the plan and the
 * segments by the task's id. A recording normally ends through `mark_task_finalizing` and then
 * `close_task`, and both keep an end time that is already set. Running means 'recording' or
 * 'finalizing' here; a conversion is a state of a segment, so a closed task can still count as
 * busy.
 */
#include "store/tasks.h"

#include "store/rooms.h"
#include "store/segment_store.h"

namespace reelkeeper {
namespace {

// The order of the columns is a contract with `task_from_row`, which reads them by position: a
// column added here needs its field at the same place there.
const std::string select_tasks =
    "SELECT id, room_id, status, start_time, end_time, file_path, file_size, trigger, recovery_from_task_id "
    "FROM record_tasks";

Result<RecordTask> task_from_row(Row& row) {
    RecordTask task;
    TRY(row.read(task.id, task.room_id, task.status, task.start_time, task.end_time, task.file_path, task.file_size,
                 task.trigger, task.recovery_from_task_id));
    return task;
}

/// Both reads go through an index that begins with the task's id, so a long history lists in linear time.
Result<void> add_plan_and_segments(Connection& db, RecordTask& task) {
    // A failure in either query fails the whole read, so a caller gets no task that lacks its
    // segments without notice.
    TRY_ASSIGN(task.segment_output, get_segment_output(db, task.id));
    TRY_ASSIGN(task.segments, list_task_segments(db, task.id));
    return {};
}

}  // namespace

Result<Id> insert_task(Connection& db, Id room_id, const StoredWord<Trigger>& trigger) {
    TRY(db.execute("INSERT INTO record_tasks (room_id, trigger) VALUES (?1, ?2)", {room_id, trigger}));
    return db.last_insert_id();
}

Result<std::vector<RecordTask>> list_tasks(Connection& db) {
    TRY_ASSIGN(auto tasks, db.query_all(select_tasks + " ORDER BY id DESC", {}, task_from_row));
    // The rows are collected before this loop starts, so no listing query is still open while two
    // more queries run for each task.
    for (RecordTask& task : tasks) TRY(add_plan_and_segments(db, task));
    return tasks;
}

Result<RecordTask> get_task(Connection& db, Id task_id) {
    TRY_ASSIGN(RecordTask task, db.query_one(select_tasks + " WHERE id = ?1", {task_id}, task_from_row));
    TRY(add_plan_and_segments(db, task));
    return task;
}

Result<std::vector<Id>> list_running_tasks(Connection& db) {
    return db.query_all<Id>("SELECT id FROM record_tasks WHERE status IN ('recording', 'finalizing')");
}

Result<int> set_task_status(Connection& db, Id task_id, const StoredWord<TaskStatus>& status) {
    return db.execute("UPDATE record_tasks SET status = ?1 WHERE id = ?2", {status, task_id});
}

Result<int> set_task_status_and_file(Connection& db, Id task_id, TaskStatus status, const OptionalText& file_path) {
    // An absent path is bound as NULL, and COALESCE then falls through to the stored column.
    return db.execute("UPDATE record_tasks SET status = ?1, file_path = COALESCE(?2, file_path) WHERE id = ?3",
                      {status, file_path, task_id});
}

Result<int> link_recovery_task(Connection& db, Id task_id, Id interrupted_task_id) {
    return db.execute("UPDATE record_tasks SET recovery_from_task_id = ?1 WHERE id = ?2",
                      {interrupted_task_id, task_id});
}

Result<int> mark_task_finalizing(Connection& db, Id task_id, std::int64_t file_size) {
    // The test on the status makes a late call harmless: a task that is already closed matches no
    // row, and the result is 0.
    return db.execute(
        "UPDATE record_tasks SET status = 'finalizing', end_time = COALESCE(end_time, datetime('now')), "
        "file_size = ?1 WHERE id = ?2 AND status IN ('recording', 'finalizing')",
        {file_size, task_id});
}

Result<int> close_task(Connection& db, Id task_id, const TaskEnd& end) {
    // Unlike `mark_task_finalizing`, this has no test on the status, so it also closes a waiting
    // task and overwrites the status and size of a closed one.
    return db.execute(
        "UPDATE record_tasks SET status = ?1, end_time = COALESCE(end_time, datetime('now')), "
        "file_path = COALESCE(?2, file_path), file_size = ?3 WHERE id = ?4",
        {end.status, end.file_path, end.file_size, task_id});
}

Result<TaskAndRoom> close_task_and_save_room(Connection& db, Id task_id, const TaskEnd& end, const LiveRoom& room) {
    TaskAndRoom stored;
    const auto write_both = [&]() -> Result<void> {
        // An error from any of the three steps leaves the lambda at once and makes the transaction
        // fail, which undoes the earlier writes.
        TRY(close_task(db, task_id, end));
        TRY_ASSIGN(stored.room, save_room_auto_state(db, room));
        // Read back inside the transaction, so that the returned task has the end time and path
        // that COALESCE settled on, not merely what `end` held.
        TRY_ASSIGN(stored.task, get_task(db, task_id));
        return {};
    };
    TRY(db.transaction(write_both));
    return stored;
}

Result<void> delete_task_rows(Connection& db, Id task_id) {
    // The three statements share the one argument. The rows that refer to the task go before the
    // task itself.
    return db.execute_all({"DELETE FROM record_segments WHERE task_id = ?1",
                           "DELETE FROM segment_outputs WHERE task_id = ?1", "DELETE FROM record_tasks WHERE id = ?1"},
                          {task_id});
}

Result<bool> store_is_busy(Connection& db) {
    return db.query_one<bool>(
        "SELECT EXISTS(SELECT 1 FROM record_tasks WHERE status IN ('recording', 'finalizing')) OR "
        "EXISTS(SELECT 1 FROM record_segments WHERE conversion_state IN ('queued', 'converting'))");
}

Result<bool> count_busy_room_tasks(Connection& db, Id room_id) {
    // The count is read as a bool, so the caller learns whether there are such tasks, not how
    // many. A closed task counts while one of its segments is queued or converting.
    return db.query_one<bool>(
        "SELECT COUNT(*) FROM record_tasks WHERE room_id = ?1 AND (status IN ('recording', 'finalizing') OR "
        "id IN (SELECT task_id FROM record_segments WHERE conversion_state IN ('queued', 'converting')))",
        {room_id});
}

Result<bool> room_has_running_task(Connection& db, Id room_id) {
    return db.query_one<bool>(
        "SELECT EXISTS(SELECT 1 FROM record_tasks WHERE room_id = ?1 AND status IN ('recording', 'finalizing'))",
        {room_id});
}

Result<bool> room_has_recording_task(Connection& db, Id room_id) {
    return db.query_one<bool>("SELECT EXISTS(SELECT 1 FROM record_tasks WHERE room_id = ?1 AND status = 'recording')",
                              {room_id});
}

Result<std::int64_t> count_room_tasks(Connection& db, Id room_id) {
    return db.query_one<std::int64_t>("SELECT COUNT(*) FROM record_tasks WHERE room_id = ?1", {room_id});
}

}  // namespace reelkeeper
