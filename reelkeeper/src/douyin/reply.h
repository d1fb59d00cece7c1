#pragma once

#include <string_view>

#include "store/records.h"
#include "store/result.h"
#include "store/settings.h"

namespace reelkeeper {

/// Reads a reply of the room-enter API. The stream is that of `quality`; failing that the nearest lower one, and then
/// the nearest higher.
[[nodiscard]] Result<RoomInfo> parse_room_response(std::string_view body, std::string_view room_id, Quality quality);

/// Whether FFmpeg would fetch `address` over HTTP or RTMP. With anything else a reply could make it open local files.
[[nodiscard]] bool is_stream_address(std::string_view address);

}  // namespace reelkeeper
