#pragma once

#include "fault/error.h"
#include "platform/path.h"
#include "recording/checked.h"

namespace reelwatch::recording {

/// The kinds of track that an MP4 file declares. It reads only the heads of its boxes.
[[nodiscard]] fault::Result<tracks> tracksOfMP4(const platform::Path& path);

}  // namespace reelwatch::recording
