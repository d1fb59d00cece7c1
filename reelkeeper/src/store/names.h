#pragma once

#include <string>
#include <string_view>

#include "platform/time.h"
#include "store/records.h"

// The texts that stand for names and times in files, rows and logs.

namespace reelkeeper {

/// The first `limit` characters, with "_" for each that Windows forbids in a name.
[[nodiscard]] std::string replace_unsafe_chars(std::string_view text, std::size_t limit);
/// `text` as part of a file's name: safe, at most 80 characters and never empty.
[[nodiscard]] std::string sanitize_name_part(std::string_view text);

/// What all files of one recording begin with: anchor, room, local time and task.
[[nodiscard]] std::string recording_file_stem(const LiveRoom& room, platform::Time start, Id task_id);
/// The name of the folder for a room's recordings.
[[nodiscard]] std::string room_folder_name(const LiveRoom& room);
/// Whether Windows takes `name` as that of one folder.
[[nodiscard]] bool is_folder_name(std::string_view name);

/// Local, as in 20240101_090503.
[[nodiscard]] std::string format_file_stamp(platform::Time time);
/// The database's form, that of SQLite's datetime('now').
[[nodiscard]] std::string format_utc_time(platform::Time time);
/// RFC 3339 with the local offset, for the logs.
[[nodiscard]] std::string format_log_time(platform::Time time);

}  // namespace reelkeeper
