#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fault/error.h"
#include "fault/token.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/path.h"

namespace reelwatch::ffmpeg {

struct Progress {
    std::int64_t Received = 0;  ///< Of the archive; 0 outside the download.
    std::int64_t Total = 0;     ///< 0 if unknown.
    std::string_view Stage{};   ///< A fixed text for the user.
};

using ProgressCallback = std::function<void(const Progress&)>;

/// The name of the provider that `Install` downloads from, or why there is none for this system.
[[nodiscard]] fault::Result<std::string> DownloadProvider();

/// Downloads FFmpeg, checks it against its published checksum, makes sure that it starts and only then moves it to the
/// managed path, which it returns. `report` is called on the caller's thread. Nothing of the download stays behind.
[[nodiscard]] fault::Result<platform::Path> Install(const fault::Token& token, const ProgressCallback& report = {},
                                                    platform::Clock& clock = platform::Clock::system());

/// Deletes what installations that were killed left beside the managed path. Only the one running instance may call
/// it, before any installation starts.
void RemoveUnfinishedInstalls();

struct source {
    std::string archiveURL;
    std::string checksumURL;  ///< Empty if the checksum lies beside the archive, wherever that is redirected to.
    std::string archiveName;  ///< In the list at `checksumURL`.
    std::string provider;
};

[[nodiscard]] fault::Result<source> sourceFor(platform::System system, std::string_view processor);
[[nodiscard]] fault::Result<void> install(const fault::Token& token, const source& from, const platform::Path& target,
                                          const ProgressCallback& report, platform::Clock& clock);

}  // namespace reelwatch::ffmpeg
