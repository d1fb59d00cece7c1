/*
 * Words an HTTP status for people and sorts failed statuses by what the caller may do about them.
 */
#include "douyin/query_error.h"

#include <fmt/core.h>

#include "platform/http.h"

namespace reelkeeper {

std::string describe_status(int status) {
    const std::string_view phrase = platform::reason_phrase(status);
    return fmt::format("{} {}", status, phrase.empty() ? "<unknown status code>" : phrase);
}

RoomQueryError api_status_error(int status) {
    RoomQueryError error(status == 444 ? "抖音 API 拒绝了当前会话: HTTP 444"
                                       : fmt::format("抖音 API 返回错误: HTTP {}", describe_status(status)));
    // The two flags are independent: 429 only limits the rate, 401 only rejects the session, and
    // 403 and 444 do both. A rejected session is what makes DouyinClient try again.
    error.rate_limited = status == 403 || status == 429 || status == 444;
    error.session_rejected = status == 401 || status == 403 || status == 444;
    return error;
}

}  // namespace reelkeeper
