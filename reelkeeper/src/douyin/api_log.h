#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stop_token>
#include <string_view>

#include "douyin/query_error.h"
#include "store/records.h"

namespace reelkeeper {

/// Why a room is queried.
enum class QueryTrigger { add_room, refresh, manual_start, auto_check, end_check, recovery };
constexpr auto words(QueryTrigger) {
    return word_table("添加房间", "手动刷新", "手动开始录制", "自动检测", "录制结束复核", "断流恢复");
}

/// How far an attempt got.
enum class QueryStage { session_queue, session, request };
constexpr auto words(QueryStage) {
    return word_table("session_queue", "session", "request");
}

/// The recovery for which a query runs. The query gives up when that is cancelled or out of time.
struct QueryRecovery {
    std::uint64_t recovery_id = 0;
    Id room_id = 0;
    Id task_id = 0;
    std::stop_token cancelled;
    platform::Instant deadline;
};

/// What one attempt of a query saw.
struct ApiLogEntry {
    std::string platform_room_id;
    QueryTrigger trigger{};
    int attempt = 1;
    platform::Time started_at;
    QueryStage stage = QueryStage::session;
    std::optional<int> http_status;
    OptionalText response;
    OptionalText response_read_error;
};

[[nodiscard]] nlohmann::json build_api_log_entry(const ApiLogEntry& entry, const QueryResult<RoomInfo>& result,
                                                 platform::Time finished_at);
void add_recovery_ids(nlohmann::json& entry, const QueryRecovery& recovery);

}  // namespace reelkeeper
