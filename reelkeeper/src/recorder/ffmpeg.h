#pragma once

#include <optional>
#include <string>

#include "platform/process.h"
#include "store/records.h"
#include "store/result.h"
#include "store/settings.h"

namespace reelkeeper {

/// The FFmpeg that was installed with us; else its bare name, for the search path.
[[nodiscard]] platform::Path locate_ffmpeg();

/// What to record, and where.
struct Capture {
    std::string stream_url;
    platform::Path output_path;  ///< With a plan, its first part.
    std::optional<SegmentOutput> plan{};
};

/// The command that copies the stream into FLV, reports its progress on standard output and stops at "q".
[[nodiscard]] Result<platform::Command> recording_command(const platform::Path& ffmpeg, const Capture& capture,
                                                          const AppSettings& settings);

}  // namespace reelkeeper
