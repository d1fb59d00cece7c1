#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fault/error.h"

namespace reelwatch::recording {

/// Splits the user's FFmpeg output options as a shell would, and accepts only those that shape the MP4: none that
/// names an input, an output or a file for a filter to read. The errors are worded for the user.
[[nodiscard]] fault::Result<std::vector<std::string>> OutputArgs(std::string_view text);

}  // namespace reelwatch::recording
