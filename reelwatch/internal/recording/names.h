#pragma once

#include <string>
#include <string_view>

#include "platform/path.h"
#include "platform/time.h"
#include "state/config.h"
#include "state/data.h"

namespace reelwatch::recording {

/// `text` as a short file name that is harmless on every system.
[[nodiscard]] std::string safeName(std::string_view text);

/// Where a capture's first raw file goes. `suffix` tells it from another of the same second.
[[nodiscard]] platform::Path recordingPath(platform::Time start, std::string_view suffix,
                                           const state::Streamer& streamer, const state::Config& config);

/// The path of a later clip, given that of the first.
[[nodiscard]] platform::Path clipPath(const platform::Path& first, int number);

}  // namespace reelwatch::recording
