/*
 * Turns one attempt of a room query into the JSON object that is written to the API log, with the
 * ids of a recovery added in a second step when the query serves one.
 */
#include "douyin/api_log.h"

#include "store/json.h"
#include "store/names.h"

namespace reelkeeper {

Json build_api_log_entry(const ApiLogEntry& entry, const QueryResult<RoomInfo>& result, platform::Time finished_at) {
    Json json{{"attempt", entry.attempt},
              {"conclusion", result ? result->status_text : "检测失败"},
              {"error", result ? OptionalText() : result.error().message},
              {"finished_at", format_log_time(finished_at)},
              {"http_status", entry.http_status},
              {"platform_room_id", entry.platform_room_id},
              {"response", entry.response},
              {"response_format", entry.response ? "text" : "none"},
              {"response_read_error", entry.response_read_error},
              {"result", "failed"},
              {"source", entry.trigger},
              {"stage", entry.stage},
              {"started_at", format_log_time(entry.started_at)}};
    // Replaces the "failed" set above, which therefore stands for every attempt that ended in an
    // error.
    if (result) json["result"] = result->is_live ? "live" : "offline";
    // A body that parses is stored as JSON rather than as quoted text: {"a":1} becomes an object
    // marked "json", while an HTML page stays a string marked "text".
    if (auto parsed = platform::parse_json(entry.response.value_or(""))) {
        json["response"] = *std::move(parsed);
        json["response_format"] = "json";
    }
    return json;
}

void add_recovery_ids(Json& entry, const QueryRecovery& recovery) {
    entry["recovery_id"] = recovery.recovery_id;
    entry["room_id"] = recovery.room_id;
    entry["task_id"] = recovery.task_id;
}

}  // namespace reelkeeper
