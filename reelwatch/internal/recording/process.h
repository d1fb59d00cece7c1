#pragma once

#include <string>

#include "fault/error.h"
#include "fault/token.h"
#include "platform/path.h"
#include "recording/progress.h"
#include "state/config.h"

// Makes a verified MP4 beside a raw FLV. The raw file is only read, no file is ever replaced, and nothing but the copy
// outlasts a call.

namespace reelwatch::recording {

struct ProcessedCopy {
    platform::Path Path{};
    bool Reencoded = false;     ///< By the recovery encode or a repair; the raw file is then the better one.
    std::string Diagnostics{};  ///< What FFmpeg complained of during a repair.
};

/// Copies the streams as they are. If that fails in a way that a re-encode cures, it re-encodes.
[[nodiscard]] fault::Result<ProcessedCopy> ProcessWithProgress(const fault::Token& token, const platform::Path& raw,
                                                               const ProgressCallback& report,
                                                               const state::Config& config);

/// Re-encodes whatever can be decoded, skipping the damage. Custom output options do not apply.
[[nodiscard]] fault::Result<ProcessedCopy> RepairWithProgress(const fault::Token& token, const platform::Path& raw,
                                                              const ProgressCallback& report,
                                                              const state::Config& config);

/// Whether a repair may succeed where a conversion failed with `error`.
[[nodiscard]] bool CanRepair(const fault::Error& error);

}  // namespace reelwatch::recording
