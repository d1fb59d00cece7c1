#pragma once

#include <string_view>

#include "store/records.h"
#include "store/result.h"
#include "store/settings.h"

namespace reelkeeper {

/// How FFmpeg will reach a stream. Through a proxy it can fetch only HTTP: it would go to an RTMP server directly.
enum class StreamRoute { direct, proxy };

/// The route that the proxy setting gives.
[[nodiscard]] StreamRoute stream_route(std::string_view proxy_setting);

/// Reads a reply of the room-enter API. The stream is that of `quality`; failing that the nearest lower one, and then
/// the nearest higher. Streams that FFmpeg cannot fetch by `route` count as absent.
[[nodiscard]] Result<RoomInfo> parse_room_response(std::string_view body, std::string_view room_id, Quality quality,
                                                   StreamRoute route = StreamRoute::direct);

/// Whether FFmpeg would fetch `address` over HTTP, or directly over RTMP too. With anything else a reply could make it
/// open local files.
[[nodiscard]] bool is_stream_address(std::string_view address, StreamRoute route = StreamRoute::direct);

}  // namespace reelkeeper
