#pragma once

#include <string>
#include <string_view>

#include "store/result.h"

namespace reelkeeper {

inline constexpr std::string_view site_root = "https://live.douyin.com";

/// The web room id in a link as the user pasted it: the first path segment after the live site's host.
[[nodiscard]] Result<std::string> parse_room_id(std::string_view link);
[[nodiscard]] std::string room_link(std::string_view room_id);
/// Where the room-enter API tells about a room.
[[nodiscard]] std::string room_enter_url(std::string_view room_id);

}  // namespace reelkeeper
