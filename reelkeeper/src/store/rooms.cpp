/*
 * Maps the rows of live_rooms to `LiveRoom` values and back. Reads share one column list and one
 * row reader, so the two must change together. The two updates that return a room read its row
 * again after writing, so the caller gets what the database holds, not what it passed in.
 */
#include "store/rooms.h"

namespace reelkeeper {
namespace {

// `room_from_row` reads by position, so a new column needs its place in both lists.
const std::string select_rooms =
    "SELECT id, platform, room_id, anchor_name, room_title, cover_url, avatar_url, is_live, created_at, "
    "auto_record_enabled, auto_record_daily_time, auto_record_until, last_schedule_trigger_date, auto_monitor_mode, "
    "auto_record_retry_at, auto_record_error, auto_record_revision, recording_folder FROM live_rooms";

Result<LiveRoom> room_from_row(Row& row) {
    LiveRoom room;
    std::string mode_word;
    TRY(row.read(room.id, room.platform, room.room_id, room.anchor_name, room.room_title, room.cover_url,
                 room.avatar_url, room.is_live, room.created_at, room.auto_record_enabled, room.auto_record_daily_time,
                 room.auto_record_until, room.last_schedule_trigger_date, mode_word, room.auto_record_retry_at,
                 room.auto_record_error, room.auto_record_revision, room.recording_folder));
    // The mode is stored as a word. An unknown one makes the row an error and is not replaced by a
    // default.
    const auto mode = parse_word<AutoMonitorMode>(mode_word);
    if (!mode) return fail("无效的监控模式");
    room.auto_monitor_mode = *mode;
    return room;
}

// Returns a reference to one of its arguments, so both must outlive its use. With "" found and
// "Evening show" stored, the stored title wins; a query can therefore not clear a text.
const std::string& newer(const std::string& found, const std::string& stored) {
    return found.empty() ? stored : found;
}

}  // namespace

Result<Id> insert_room(Connection& db, const RoomInfo& info) {
    TRY(db.execute(
        "INSERT INTO live_rooms (platform, room_id, anchor_name, room_title, cover_url, avatar_url, is_live) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {info.platform, info.room_id, info.anchor_name, info.room_title, info.cover_url, info.avatar_url,
         info.is_live}));
    return db.last_insert_id();
}

Result<std::vector<LiveRoom>> list_rooms(Connection& db) {
    return db.query_all(select_rooms, {}, room_from_row);
}

Result<LiveRoom> get_room(Connection& db, Id room_id) {
    return db.query_one(select_rooms + " WHERE id = ?1", {room_id}, room_from_row);
}

Result<LiveRoom> update_room_info(Connection& db, Id room_id, const RoomInfo& info) {
    // The stored texts are needed as the fallback for empty ones. `is_live` has no such fallback
    // and is taken as found.
    TRY_ASSIGN(const LiveRoom room, get_room(db, room_id));
    TRY(db.execute(
        "UPDATE live_rooms SET anchor_name = ?1, room_title = ?2, cover_url = ?3, avatar_url = ?4, is_live = ?5 "
        "WHERE id = ?6",
        {newer(info.anchor_name, room.anchor_name), newer(info.room_title, room.room_title),
         newer(info.cover_url, room.cover_url), newer(info.avatar_url, room.avatar_url), info.is_live, room_id}));
    return get_room(db, room_id);
}

// The revision is raised from the stored number, and the one in `room` is ignored: with 7 stored
// and 5 in `room`, the row gets 8. Names, pictures and the recording folder are not written here.
Result<LiveRoom> save_room_auto_state(Connection& db, const LiveRoom& room) {
    TRY(db.execute(
        "UPDATE live_rooms SET auto_record_enabled = ?1, auto_monitor_mode = ?2, auto_record_until = ?3, "
        "auto_record_daily_time = ?4, last_schedule_trigger_date = ?5, auto_record_retry_at = ?6, "
        "auto_record_error = ?7, auto_record_revision = auto_record_revision + 1 WHERE id = ?8",
        {room.auto_record_enabled, room.auto_monitor_mode, room.auto_record_until, room.auto_record_daily_time,
         room.last_schedule_trigger_date, room.auto_record_retry_at, room.auto_record_error, room.id}));
    return get_room(db, room.id);
}

Result<void> set_room_recording_folder(Connection& db, Id room_id, const std::string& folder) {
    // Test and write are one statement, so a folder once set is not replaced. A missing room also
    // changes no row, and both cases end in the same error.
    TRY_ASSIGN(const int changed, db.execute("UPDATE live_rooms SET recording_folder = ?1 WHERE id = ?2 AND "
                                             "(recording_folder IS NULL OR recording_folder = '')",
                                             {folder, room_id}));
    if (changed != 1) return fail("{}", no_rows);
    return {};
}

// Segments and plans are found through record_tasks, so they must go before the tasks do.
Result<void> delete_room_cascade(Connection& db, Id room_id) {
    return db.execute_all(
        {"DELETE FROM record_segments WHERE task_id IN (SELECT id FROM record_tasks WHERE room_id = ?1)",
         "DELETE FROM segment_outputs WHERE task_id IN (SELECT id FROM record_tasks WHERE room_id = ?1)",
         "DELETE FROM record_tasks WHERE room_id = ?1", "DELETE FROM live_rooms WHERE id = ?1"},
        {room_id});
}

}  // namespace reelkeeper
