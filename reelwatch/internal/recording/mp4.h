#pragma once

#include "fault/error.h"
#include "platform/path.h"

namespace reelwatch::recording {

struct tracks {
    bool audio = false;
    bool video = false;
};

/// The kinds of track that an MP4 file declares. It reads only the heads of its boxes.
[[nodiscard]] fault::Result<tracks> tracksOfMP4(const platform::Path& path);

}  // namespace reelwatch::recording
