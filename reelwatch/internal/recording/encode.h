#pragma once

#include <string>

#include "fault/error.h"
#include "platform/path.h"
#include "recording/runner.h"

// The two ways of making an MP4 that re-encode, to H.264 and AAC.

namespace reelwatch::recording {

/// Cuts `raw` into sections beside `output` and puts them on one timeline, one canvas and one audio format.
[[nodiscard]] fault::Result<void> recoverMP4Progress(const ffmpegRunner& ffmpeg, const platform::Path& raw,
                                                     const platform::Path& output);

/// Lets FFmpeg read `raw` as best it can. Returns what it complained of.
[[nodiscard]] fault::Result<std::string> repairMP4Progress(const ffmpegRunner& ffmpeg, const platform::Path& raw,
                                                           const platform::Path& output);

}  // namespace reelwatch::recording
