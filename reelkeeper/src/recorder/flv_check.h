#pragma once

#include "platform/path.h"
#include "store/result.h"

namespace reelkeeper {

/// Walks over the file's tags, and fails if it finds what FFmpeg loses without a word when it copies FLV into MP4: a
/// codec configuration that changes midway, or a track that starts long after the other.
[[nodiscard]] Result<void> check_flv_fits_mp4(const platform::Path& flv);

}  // namespace reelkeeper
