#pragma once

#include <vector>

#include "store/connection.h"
#include "store/records.h"

namespace reelkeeper {

/// The same Douyin room may be added twice.
[[nodiscard]] Result<Id> insert_room(Connection& db, const RoomInfo& info);
/// By ascending id.
[[nodiscard]] Result<std::vector<LiveRoom>> list_rooms(Connection& db);
[[nodiscard]] Result<LiveRoom> get_room(Connection& db, Id room_id);

/// Stores what a query found, where an empty text keeps the stored one. Returns the room as stored.
[[nodiscard]] Result<LiveRoom> update_room_info(Connection& db, Id room_id, const RoomInfo& info);
/// Stores the automatic state and raises the stored revision. Returns the room as stored.
[[nodiscard]] Result<LiveRoom> save_room_auto_state(Connection& db, const LiveRoom& room);
/// Fails if the room has a folder already.
[[nodiscard]] Result<void> set_room_recording_folder(Connection& db, Id room_id, const std::string& folder);

/// Removes the room with its tasks, plans and segments, but no file.
[[nodiscard]] Result<void> delete_room_cascade(Connection& db, Id room_id);

}  // namespace reelkeeper
