#pragma once

#include <string_view>

#include "fault/error.h"
#include "fault/token.h"
#include "platform/clock.h"
#include "platform/path.h"

namespace reelwatch::ffmpeg {

/// Where the program installs its own copy for this user.
[[nodiscard]] fault::Result<platform::Path> ManagedPath();

/// The `configured` executable; if that is empty, the one beside the program, on `PATH` or at the managed path.
[[nodiscard]] fault::Result<platform::Path> Find(std::string_view configured);

/// Finds it and makes sure that it starts, which takes five seconds at most.
[[nodiscard]] fault::Result<platform::Path> Check(const fault::Token& token, std::string_view configured,
                                                  platform::Clock& clock = platform::Clock::system());

/// Whether `executable` starts and says that it is FFmpeg.
[[nodiscard]] fault::Result<void> probe(const fault::Token& token, const platform::Path& executable,
                                        platform::Clock& clock);

}  // namespace reelwatch::ffmpeg
