#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

// Keeps secrets out of the logs. We cannot know where a credential ends, so a line is cut where one begins.

namespace reelkeeper {

/// Cuts one line at its first credential, and leaves of each URL only the scheme and the host.
[[nodiscard]] std::string redact_log_line(std::string_view line);
/// Does that to every line, drops a quoted reply and limits the length.
[[nodiscard]] std::string sanitize_log_text(std::string_view text);
/// Like `redact_log_line`, but also knows Douyin's session and signature keys.
[[nodiscard]] std::string mask_auth_line(std::string_view line);

[[nodiscard]] bool is_sensitive_key(std::string_view key);
/// For the details of a recorder entry.
void redact_log_value(nlohmann::json& value);
/// For an API entry. It also looks into texts that are themselves JSON.
void redact_api_json(nlohmann::json& value, int depth = 0);

}  // namespace reelkeeper
