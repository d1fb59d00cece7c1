#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/path.h"
#include "platform/secret.h"
#include "store/result.h"
#include "store/words.h"

namespace reelkeeper {

/// From the best to the lowest.
enum class Quality { origin, full_hd, hd, sd, low };
constexpr auto words(Quality) {
    return word_table("ORIGIN", "FULL_HD1", "HD1", "SD2", "SD1");
}

enum class CloseBehavior { exit, tray };
constexpr auto words(CloseBehavior) {
    return word_table("exit", "tray");
}

inline constexpr std::uint64_t largest_log_mib = 1024;
inline constexpr std::uint64_t most_log_backups = 100;

/// Nothing keeps a copy between uses, so a saved change holds from each reader's next use on. Ranges are tested on
/// saving only: a file edited by hand may hold any number.
struct AppSettings {
    std::string proxy;   ///< Protected in the file.
    std::string cookie;  ///< Likewise.
    Quality quality = Quality::origin;
    std::string recordings_dir;
    bool organize_recordings_by_anchor = true;
    std::string db_path;
    bool auto_convert_mp4 = false;
    bool segment_recording_enabled = false;
    std::uint32_t segment_duration_minutes = 60;
    bool ffmpeg_reconnect_enabled = false;
    bool recording_recovery_enabled = false;
    std::uint64_t recording_recovery_timeout_secs = 120;
    std::uint64_t ffmpeg_rw_timeout_secs = 20;
    std::uint32_t ffmpeg_reconnect_max_retries = 5;
    std::uint64_t ffmpeg_reconnect_delay_max_secs = 15;
    std::uint64_t ffmpeg_reconnect_delay_total_max_secs = 30;
    bool time_format_24h = true;
    std::string time_display_mode = "absolute";
    std::uint64_t auto_check_interval_secs = 60;
    std::uint64_t auto_monitor_window_hours = 6;
    bool auto_disable_after_record = true;
    bool notify_updates = false;
    CloseBehavior close_behavior = CloseBehavior::exit;
    bool launch_on_startup = false;
    std::uint64_t log_max_size_mib = 5;
    std::uint64_t log_backup_count = 4;
    bool api_log_enabled = false;
    std::uint64_t api_log_max_size_mib = 5;
    std::uint64_t api_log_backup_count = 4;

    /// How the file holds `proxy` and `cookie`; no part of the JSON. A save keeps what is unchanged as it was, and
    /// so a secret that this account cannot open, and that reads as empty, until the user enters another.
    platform::StoredSecret stored_proxy{};
    platform::StoredSecret stored_cookie{};

    bool operator==(const AppSettings&) const = default;
};

// These lie in the home folder: `BF_DY_HOME`, else `USERPROFILE`, else `HOME`.
[[nodiscard]] Result<platform::Path> settings_dir();
[[nodiscard]] Result<platform::Path> settings_path();
[[nodiscard]] Result<platform::Path> default_recordings_dir();
/// The file to open at start-up.
[[nodiscard]] Result<platform::Path> database_path();

[[nodiscard]] AppSettings default_settings();
/// The original quality for a text that names none.
[[nodiscard]] Quality normalize_quality(std::string_view text);

/// With the secrets in the clear, for the front end.
void to_json(nlohmann::ordered_json& json, const AppSettings& settings);
/// What is absent takes its default.
[[nodiscard]] Result<void> read_json(const nlohmann::json& json, AppSettings& settings);
[[nodiscard]] Result<AppSettings> parse_settings(std::string_view text);

/// The defaults if there is no such file.
[[nodiscard]] Result<AppSettings> read_settings_file(const platform::Path& path);
/// The user's settings as they are now; the defaults if anything is wrong with the file.
[[nodiscard]] AppSettings load_settings();

[[nodiscard]] Result<void> validate_settings(const AppSettings& settings);
/// Only the values that FFmpeg is given.
[[nodiscard]] Result<void> validate_reconnect_settings(const AppSettings& settings);
/// Validates, then replaces the file in one step: a reader sees the old settings or the new. A changed secret that
/// cannot be protected keeps its stored form, and the rest is saved all the same; the result then says so, for the
/// user, and is empty otherwise.
[[nodiscard]] Result<std::string> save_settings_file(const AppSettings& settings, const platform::Path& path);

/// For the user at start: the saved secrets that this account cannot open, and why; empty if there are none.
[[nodiscard]] std::string unopened_secrets_notice(const AppSettings& settings);

}  // namespace reelkeeper
