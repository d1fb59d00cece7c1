#pragma once

#include <cstdint>

#include "fault/error.h"
#include "platform/path.h"

namespace reelwatch::ffmpeg {

/// For the archive, and for the executable in it.
inline constexpr std::int64_t sizeLimit = 300 * 1024 * 1024;

/// Writes the one entry of a zip archive that is named like `target` to that new file. Nothing else is extracted, and
/// an archive with any unsafe entry is refused.
[[nodiscard]] fault::Result<void> extractExecutable(const platform::Path& archive, const platform::Path& target);

}  // namespace reelwatch::ffmpeg
