#pragma once

#include <functional>
#include <string_view>

#include "platform/time.h"

namespace reelwatch::recording {

/// What a conversion is doing.
enum class Phase {
    none,
    preparingConversion,
    preparingRepair,
    creating,
    verifying,
    preparingRecovery,
    encoding,
    applyingOptions,
    repairing,
    saving,
    converting,
    canceling,
    finishing,
};

/// "Creating MP4" and the like; empty for `none`.
[[nodiscard]] std::string_view Text(Phase phase);

struct Progress {
    recording::Phase Phase = Phase::none;
    platform::Duration MediaTime{};  ///< How far FFmpeg has come in this pass; never decreases within one.
    double Speed = 0;                ///< Against real time; 0 until FFmpeg reports one.

    bool operator==(const Progress&) const = default;
};

/// May be empty. It is called from several threads, one at a time.
using ProgressCallback = std::function<void(const Progress&)>;

/// Takes in one line of FFmpeg's "-progress" output. True if that completes a report.
[[nodiscard]] bool parseProgress(std::string_view line, Progress& progress);

}  // namespace reelwatch::recording
