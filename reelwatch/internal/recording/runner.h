#pragma once

#include <string>

#include "fault/error.h"
#include "fault/token.h"
#include "platform/path.h"
#include "platform/process.h"
#include "recording/checked.h"
#include "recording/failure.h"
#include "recording/progress.h"
#include "recording/words.h"

namespace reelwatch::recording {

/// Runs FFmpeg for one conversion, a pass at a time. When the token is done, the child is killed.
struct ffmpegRunner {
    const fault::Token& token;
    const ProgressCallback& report;
    platform::Path executable;

    struct passOptions {
        processingFLV* input = nullptr;  ///< For FFmpeg's standard input.
        bool tolerant = false;           ///< Error output does not fail a pass that ends well.
    };

    /// Runs a pass, reporting its progress, and returns the end of FFmpeg's error output.
    [[nodiscard]] fault::Result<std::string> pass(const step& what, const arguments& line, passOptions options) const;
    [[nodiscard]] fault::Result<void> pass(const step& what, const arguments& line) const;

    struct answer {
        std::string output;
        std::string tail;  ///< The end of the error output.
        fault::MaybeError failure;
    };

    /// Asks FFmpeg something, with exactly these arguments.
    [[nodiscard]] answer ask(const arguments& line) const;
};

inline void reportPhase(const ProgressCallback& report, Phase phase) {
    if (report) report({phase});
}

}  // namespace reelwatch::recording
