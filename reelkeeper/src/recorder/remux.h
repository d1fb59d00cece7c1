#pragma once

#include <stop_token>

#include "platform/path.h"
#include "store/segment_store.h"

namespace reelkeeper {

struct Remuxed {
    ConvertedFile mp4;
    platform::Path flv;
    /// Why the MP4 may lack something that the FLV has. FFmpeg's exit code does not tell.
    OptionalText doubt;
};

/// Copies the streams into an MP4 beside the FLV. It never replaces a file, never touches the FLV, and leaves nothing
/// behind when it fails.
[[nodiscard]] Result<Remuxed> remux_flv_to_mp4(const platform::Path& ffmpeg, const platform::Path& flv,
                                               std::stop_token stop = {});

/// Deletes the FLV, unless it may be the only good copy. Call it once the MP4 is on record. If the FLV is still there
/// afterwards, returns the message that says why.
[[nodiscard]] OptionalText discard_flv(const Remuxed& remuxed);

}  // namespace reelkeeper
