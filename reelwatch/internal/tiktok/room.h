#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fault/error.h"

namespace reelwatch::json {
class Fields;
}

namespace reelwatch::tiktok {

/// One address of a live FLV. What TikTok does not say is empty or 0.
struct Source {
    std::string URL{};
    std::string Quality{};
    std::string Codec{};
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    std::int64_t Bitrate = 0;
};

struct Stream {
    bool Live = false;
    std::string RoomID{};
    std::string Name{};
    std::string Avatar{};
    std::vector<Source> Sources{};  ///< Best first.
};

/// The answer about a room. One that failed may still tell something, such as that the streamer is live.
struct Lookup {
    tiktok::Stream Stream{};
    fault::MaybeError Err{};
};

/// What the web site's and the webcast API's replies say.
[[nodiscard]] Lookup readWebResponse(const json::Fields& reply);
[[nodiscard]] Lookup readRoomResponse(const json::Fields& reply);

/// The one answer that a failed web lookup and its fallback give together.
[[nodiscard]] Lookup merge(Lookup web, Lookup fallback);

/// Whether `url` is an https address of an FLV, without credentials.
[[nodiscard]] bool validMediaURL(std::string_view url);

}  // namespace reelwatch::tiktok
