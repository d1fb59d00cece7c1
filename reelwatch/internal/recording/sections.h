#pragma once

#include <vector>

#include "fault/error.h"
#include "fault/token.h"
#include "platform/path.h"

namespace reelwatch::recording {

/// An FLV file with one video codec, one audio configuration and timestamps that only move forward.
struct flvSection {
    platform::Path name;
    bool audio = false;  ///< Whether it holds a frame of that track.
    bool video = false;
};

/// Cuts a raw file into sections in `folder`, at least one, leaving out what a server sent twice and a tag that is cut
/// off at the end. After a failure the caller removes what was written.
[[nodiscard]] fault::Result<std::vector<flvSection>> splitFLV(const fault::Token& token, const platform::Path& raw,
                                                              const platform::Path& folder);

}  // namespace reelwatch::recording
