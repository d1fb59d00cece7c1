#pragma once

#include <string>
#include <string_view>

#include "fault/error.h"
#include "recording/progress.h"

// Words the failures of a capture or a conversion, and tells which of them a re-encode or a repair may cure.

namespace reelwatch::recording {

/// A failure of the disk or the set-up, which will come again until the user does something about it.
[[nodiscard]] inline std::unexpected<fault::Error> needsAction(std::string message, fault::MaybeError cause = {}) {
    return std::unexpected(fault::Action(fault::Wrap(std::move(message), std::move(cause))));
}

/// Something that FFmpeg is asked to do.
struct step {
    std::string_view task;  ///< Completes "FFmpeg could not".
    Phase phase = Phase::converting;
};

namespace steps {
inline constexpr step remux{"create the processed copy", Phase::creating};
inline constexpr step verify{"verify the processed copy", Phase::verifying};
inline constexpr step encode{"encode a continuous MP4", Phase::encoding};
inline constexpr step applyOptions{"apply the custom MP4 options", Phase::applyingOptions};
inline constexpr step repair{"create a repaired MP4", Phase::repairing};
inline constexpr step measure{"read the recording's video dimensions"};
inline constexpr step recover{"recover the processed copy"};
inline constexpr step publish{"publish the processed copy"};
}  // namespace steps

/// `error`, marked with whether a tolerant repair may succeed. The outermost mark counts.
[[nodiscard]] fault::Error processingError(fault::Error error, bool repairable);

/// A fault of the recording itself, which is repairable unless it was the file that could not be read.
[[nodiscard]] fault::Error mediaInputFailure(fault::Error error);

/// `failure` together with what FFmpeg printed, if anything.
[[nodiscard]] fault::MaybeError ffmpegCause(const fault::MaybeError& failure, std::string_view output);

/// A failed step as the user and the log should see it. `stopped` is the token's error, if it has one.
[[nodiscard]] std::unexpected<fault::Error> processingFailure(const fault::MaybeError& stopped,
                                                              const fault::Error& failure, std::string_view output,
                                                              const step& failed);

/// Whether the recovery encode may succeed where a stream copy failed with `error`.
[[nodiscard]] bool canRecoverMP4(const fault::Error& error);

}  // namespace reelwatch::recording
