#pragma once

#include <cstdint>
#include <string>

#include "fault/error.h"
#include "network/proxy.h"
#include "platform/path.h"
#include "platform/secret.h"

namespace reelwatch::state {

inline constexpr std::int64_t MaxSplitMinutes = 35791;

/// The geometry of the main window; all zero until it is first saved.
struct Window {
    std::int64_t X = 0;
    std::int64_t Y = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    bool Maximized = false;
    bool FullScreen = false;

    bool operator==(const Window&) const = default;
};

/// The settings: the whole of config.json, with its secrets in plain form. Start from `Defaults()`.
struct Config {
    state::Window Window{};
    std::string Theme = "system";  ///< Or "dark" or "light".
    std::string RecordingPath{};
    std::string FFmpegPath{};  ///< Empty to search for it.
    std::string Cookie{};      ///< A secret: never log or show it.
    network::Config Proxy{};
    bool PollingEnabled = true;
    std::int64_t PollSeconds = 75;
    std::int64_t ColdSeconds = 300;  ///< The interval of low-priority streamers.
    std::int64_t RequestDelaySeconds = 2;
    bool AutoPromote = true;  ///< A low-priority streamer becomes a normal one when recorded.
    bool Notifications = true;
    bool FolderPerStreamer = true;
    bool FolderPerSplitRecording = true;
    std::int64_t SplitMinutes = 0;     ///< 0 for off.
    std::int64_t SplitBytes = 0;       ///< 0 for off.
    std::string SplitSizeUnit = "GB";  ///< Or "MB" or empty: how the form shows `SplitBytes`.
    bool PostProcess = true;
    bool DeleteRawAfterProcessing = false;
    std::string FFmpegArgs{};  ///< Custom output options; empty for automatic processing.

    [[nodiscard]] bool SplitEnabled() const { return SplitMinutes > 0 || SplitBytes > 0; }
    [[nodiscard]] bool DeletesRaw() const { return PostProcess && DeleteRawAfterProcessing; }
    /// The first mistake, worded for the user.
    [[nodiscard]] fault::Result<void> Validate() const;

    bool operator==(const Config&) const = default;
};

/// How config.json holds the secrets of a `Config`. A write keeps what has not changed as it was, and so a secret that
/// this account cannot open, and that reads as empty, until the user enters another.
struct StoredSecrets {
    platform::StoredSecret Cookie{};
    platform::StoredSecret ProxyPassword{};
};

/// The user's configuration folder, beside the folder of the program.
[[nodiscard]] fault::Result<platform::Path> DefaultDirectory();

[[nodiscard]] Config Defaults();

}  // namespace reelwatch::state
