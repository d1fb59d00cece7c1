#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "douyin/query_error.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "store/result.h"

namespace reelkeeper {

/// What Douyin wants to see of a caller: a desktop browser that holds the site's ttwid cookie.
struct DouyinSession {
    std::string proxy;  ///< The setting with which it was made.
    std::string ttwid;
    platform::Instant created_at;
    platform::HttpClient client;
};

/// Leaves a session in `slot` that goes through `proxy` and is under six hours old. A failure leaves it as it was.
[[nodiscard]] QueryResult<void> ensure_session(std::optional<DouyinSession>& slot, const std::string& proxy,
                                               platform::Clock& clock, std::stop_token stop);

/// The session's ttwid, then the user's own cookies but for any ttwid among them.
[[nodiscard]] std::string build_cookie_header(std::string_view ttwid, std::string_view cookie);
/// The headers of a request to the API.
[[nodiscard]] Result<platform::Headers> api_headers(const DouyinSession& session, std::string_view cookie);

}  // namespace reelkeeper
