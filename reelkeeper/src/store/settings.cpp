/*
 * Loads, checks and saves the settings as one JSON file, and works out the default folders.
 * `each_setting` is the single list of keys behind reading, writing and the accepted paths. In
 * memory a secret is held twice, opened for use and in its stored form; reading fills both, and
 * saving puts only the stored form into the file. Saving checks the values first, then writes a
 * temporary file and renames it over the old one. `load_settings` falls back to defaults on any
 * failure, while `read_settings_file` reports it.
 */
#include "store/settings.h"

#include <fmt/ranges.h>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/secret.h"
#include "platform/text.h"
#include "store/files.h"
#include "store/json.h"

namespace reelkeeper {

/// Unlike other words, one that we do not know is no error, and neither is null.
static Result<void> read_json(const Json& json, Quality& quality) {
    // An optional lets null through as no text, which `normalize_quality` then handles like an
    // empty word.
    std::optional<std::string> text;
    TRY(read_json(json, text));
    quality = normalize_quality(text.value_or(""));
    return {};
}

namespace {

using platform::Path;

constexpr std::size_t largest_settings_file = 16 * 1024 * 1024;

/// Calls `visit` with the key and the value of every setting, in the order of the file.
void each_setting(auto& settings, auto visit) {
    // A setting left out here is neither saved nor read. The keys are the format of the file, so
    // renaming one loses the value that users have saved under it. `stored_cookie` and
    // `stored_proxy` are left out because they are not settings of their own.
    visit("proxy", settings.proxy);
    visit("cookie", settings.cookie);
    visit("quality", settings.quality);
    visit("recordings_dir", settings.recordings_dir);
    visit("organize_recordings_by_anchor", settings.organize_recordings_by_anchor);
    visit("db_path", settings.db_path);
    visit("auto_convert_mp4", settings.auto_convert_mp4);
    visit("segment_recording_enabled", settings.segment_recording_enabled);
    visit("segment_duration_minutes", settings.segment_duration_minutes);
    visit("ffmpeg_reconnect_enabled", settings.ffmpeg_reconnect_enabled);
    visit("recording_recovery_enabled", settings.recording_recovery_enabled);
    visit("recording_recovery_timeout_secs", settings.recording_recovery_timeout_secs);
    visit("ffmpeg_rw_timeout_secs", settings.ffmpeg_rw_timeout_secs);
    visit("ffmpeg_reconnect_max_retries", settings.ffmpeg_reconnect_max_retries);
    visit("ffmpeg_reconnect_delay_max_secs", settings.ffmpeg_reconnect_delay_max_secs);
    visit("ffmpeg_reconnect_delay_total_max_secs", settings.ffmpeg_reconnect_delay_total_max_secs);
    visit("time_format_24h", settings.time_format_24h);
    visit("time_display_mode", settings.time_display_mode);
    visit("auto_check_interval_secs", settings.auto_check_interval_secs);
    visit("auto_monitor_window_hours", settings.auto_monitor_window_hours);
    visit("auto_disable_after_record", settings.auto_disable_after_record);
    visit("notify_updates", settings.notify_updates);
    visit("close_behavior", settings.close_behavior);
    visit("launch_on_startup", settings.launch_on_startup);
    visit("log_max_size_mib", settings.log_max_size_mib);
    visit("log_backup_count", settings.log_backup_count);
    visit("api_log_enabled", settings.api_log_enabled);
    visit("api_log_max_size_mib", settings.api_log_max_size_mib);
    visit("api_log_backup_count", settings.api_log_backup_count);
}

std::vector<std::string> setting_paths() {
    std::vector<std::string> paths;
    const AppSettings settings;
    // Only the keys matter here, so a default object will do; "proxy" becomes the path "/proxy".
    each_setting(settings, [&](std::string_view key, const auto&) { paths.push_back(fmt::format("/{}", key)); });
    return paths;
}

Result<Path> home_folder() {
    // The first usable variable wins, so BF_DY_HOME overrides the usual home folder. A value that
    // is not UTF-8 is passed over and the next name is tried.
    for (const char* name : {"BF_DY_HOME", "USERPROFILE", "HOME"})
        if (auto value = platform::environment(name); value && platform::is_utf8(*value)) return Path(*value);
    return fail("无法获取用户目录");
}

constexpr bool within(std::uint64_t value, std::uint64_t least, std::uint64_t most) {
    return value >= least && value <= most;
}

Result<void> validate_seconds(std::string_view label, std::uint64_t value) {
    // Both bounds are included: 1 and 3600 pass, 0 and 3601 fail. The label becomes the start of
    // the message.
    if (!within(value, 1, 3600)) return fail("{}必须在 1 到 3600 秒之间", label);
    return {};
}

/// Each secret, the form in which the file holds it, and its name for the user.
struct Secret {
    // Pointers to members let one loop serve each secret when saving, loading and reporting.
    std::string AppSettings::*value;
    platform::StoredSecret AppSettings::*stored;
    std::string_view name;
};
// A secret setting without a row here would be written to the file as plain text, because
// `each_setting` visits it all the same.
constexpr Secret secrets[] = {
    {&AppSettings::cookie, &AppSettings::stored_cookie, "Cookie"},
    {&AppSettings::proxy, &AppSettings::stored_proxy, "代理"},
};

struct FileContent {
    std::string text;
    std::string unsaved;  ///< Which changed secrets kept their stored form, and why.
};

// Takes a copy, because the secrets in it are overwritten with their stored form while the caller
// goes on using the opened ones.
Result<FileContent> file_content(AppSettings settings) {
    std::vector<std::string> unsaved;
    for (const auto& [value, stored, name] : secrets) {
        auto written = platform::store_secret(settings.*value, settings.*stored);
        if (!written) unsaved.push_back(fmt::format("{}未能加密保存: {}", name, written.error().text()));
        // If a secret cannot be encrypted, its earlier stored form goes into the file again. One
        // failed secret thus does not block the other settings, and the user is told through
        // `unsaved`.
        settings.*value = written.value_or((settings.*stored).stored);
    }
    return FileContent{platform::write_json(OrderedJson(settings), 2),
                       unsaved.empty() ? "" : fmt::format("其他设置已保存，{}", fmt::join(unsaved, "；"))};
}

}  // namespace

Result<Path> settings_dir() {
    TRY_ASSIGN(const Path home, home_folder());
    return home / ".reelkeeper";
}

Result<Path> settings_path() {
    TRY_ASSIGN(const Path folder, settings_dir());
    return folder / "settings.json";
}

Result<Path> default_recordings_dir() {
    TRY_ASSIGN(const Path home, home_folder());
    return home / "DouyinRecordings";
}

Result<Path> database_path() {
    // Reads the settings file on each call. If that file cannot be read, the defaults decide, so a
    // custom path in it has no effect.
    if (const AppSettings settings = load_settings(); !settings.db_path.empty()) return Path(settings.db_path);
    TRY_ASSIGN(const Path folder, settings_dir());
    return folder / "reelkeeper.db";
}

AppSettings default_settings() {
    AppSettings settings;
    // Without a home folder `recordings_dir` keeps its initial value, so this function cannot fail
    // and can serve as the last fallback.
    if (const auto folder = default_recordings_dir(); folder && !folder->parent().empty())
        settings.recordings_dir = folder->text();
    return settings;
}

Quality normalize_quality(std::string_view text) {
    // Blanks around the word are ignored, and whatever is not a known quality becomes `origin`.
    return parse_word<Quality>(platform::trim(text)).value_or(Quality::origin);
}

void to_json(OrderedJson& json, const AppSettings& settings) {
    each_setting(settings, [&](const char* key, const auto& value) { json[key] = value; });
}

Result<void> read_json(const Json& json, AppSettings& settings) {
    // Must come before the fields are read: none of them is marked as required, so a key that the
    // file lacks leaves its default in place.
    settings = default_settings();
    std::vector<JsonField> fields;
    each_setting(settings, [&](std::string_view key, auto& value) { fields.emplace_back(key, value); });
    return read_record(json, "AppSettings", fields);
}

Result<AppSettings> parse_settings(std::string_view text) {
    // Built on the first call and then shared, as the keys do not change while the program runs.
    static const std::vector<std::string> paths = setting_paths();
    TRY_ASSIGN(const Json json, parse_strictly(text, paths));
    AppSettings settings;
    TRY(read_json(json, settings));
    return settings;
}

Result<AppSettings> read_settings_file(const Path& path) {
    const auto text = platform::read_file(path, largest_settings_file);
    // A missing file is the normal state before the first save. Other read errors are reported, so
    // that they are not mistaken for a fresh start.
    if (!text && text.error().kind == platform::ErrorKind::not_found) return default_settings();
    TRY_ASSIGN(AppSettings settings,
               explain("读取设置失败: {}", text ? parse_settings(*text) : fail("{}", text.error().message)));
    for (const auto& [value, stored, name] : secrets) {
        // The value from the file is still in its stored form. It has to move into `stored` first,
        // and the opened text then takes its place. The stored form is kept because `file_content`
        // needs it at the next save.
        settings.*stored = platform::open_secret(std::move(settings.*value));
        settings.*value = (settings.*stored).opened;
    }
    return settings;
}

AppSettings load_settings() {
    // Errors are dropped here; a caller that must tell the user about them needs
    // `read_settings_file`.
    if (const auto path = settings_path())
        if (auto settings = read_settings_file(*path)) return *std::move(settings);
    return default_settings();
}

Result<void> validate_reconnect_settings(const AppSettings& settings) {
    TRY(validate_seconds("网络读写超时", settings.ffmpeg_rw_timeout_secs));
    TRY(validate_seconds("单次重连等待阈值", settings.ffmpeg_reconnect_delay_max_secs));
    TRY(validate_seconds("累计重连等待阈值", settings.ffmpeg_reconnect_delay_total_max_secs));
    if (!within(settings.ffmpeg_reconnect_max_retries, 1, 100)) return fail("重连次数限制必须在 1 到 100 次之间");
    return {};
}

// Stops at the first value out of range and returns its message. In this code only saving runs
// this check; values read from a file do not pass through it.
Result<void> validate_settings(const AppSettings& settings) {
    if (!within(settings.recording_recovery_timeout_secs, 10, 3600))
        return fail("最长恢复时间必须为 10 到 3600 秒的整数");
    TRY(validate_reconnect_settings(settings));
    if (!within(settings.api_log_max_size_mib, 1, largest_log_mib))
        return fail("单个接口日志大小必须在 1 到 {} MiB 之间", largest_log_mib);
    if (!within(settings.api_log_backup_count, 1, most_log_backups))
        return fail("接口日志历史保留份数必须在 1 到 {} 之间", most_log_backups);
    if (!within(settings.log_max_size_mib, 1, largest_log_mib))
        return fail("单个日志大小必须在 1 到 {} MiB 之间", largest_log_mib);
    if (!within(settings.log_backup_count, 1, most_log_backups))
        return fail("历史日志保留份数必须在 1 到 {} 之间", most_log_backups);
    if (settings.segment_duration_minutes < 1) return fail("分段时长必须为正整数分钟");
    if (!within(settings.auto_check_interval_secs, 10, 3600)) return fail("自动录制检测间隔必须在 10 到 3600 秒之间");
    if (!within(settings.auto_monitor_window_hours, 1, 24)) return fail("自动录制检测窗口必须在 1 到 24 小时之间");
    return {};
}

std::string unopened_secrets_notice(const AppSettings& settings) {
    std::vector<std::string_view> names;
    std::string problem;
    for (const Secret& secret : secrets) {
        const platform::StoredSecret& stored = settings.*secret.stored;
        if (!stored.unopened()) continue;
        names.push_back(secret.name);
        // Each unopened secret is named, but only the last problem is shown. If both fail, the
        // names are joined as "Cookie和代理" and the reason is that of the proxy.
        problem = stored.problem;
    }
    if (names.empty()) return "";
    return fmt::format("已保存的{}无法在此账户读取，请在设置中重新填写（{}）", fmt::join(names, "和"), problem);
}

Result<std::string> save_settings_file(const AppSettings& settings, const Path& path) {
    // Comes before any work on the disk, so a refused value leaves the old file untouched.
    TRY(validate_settings(settings));
    TRY_ASSIGN(const FileContent content, explain("序列化设置失败: {}", file_content(settings)));

    // A bare file name has no parent, which stands for the current folder.
    const Path folder = path.parent().empty() ? "." : path.parent();
    TRY(explain("创建设置目录失败: {}", platform::create_folders(folder)));
    // The temporary file lies in the folder of the target, because a rename can replace a file in
    // one step only within one file system. It is open to the owner alone, since it holds the
    // secrets.
    TRY_ASSIGN(platform::File file,
               explain("创建临时设置文件失败: {}", create_temporary_file(folder, ".tmp", "", platform::Access::owner)));
    // Removes the temporary file on each early return below, until `keep` is called.
    platform::Temporary temporary(file.path());
    if (const auto written = file.write(content.text); !written)
        return fail("保存设置失败: {} at path {}", written.error().message, file.path().text());
    // The data must reach the disk before the rename, or a power cut could leave the final name on
    // an incomplete file. Closing comes next because Windows may refuse to rename an open file.
    TRY(explain("同步设置失败: {}", file.flush()));
    TRY(explain("保存设置失败: {}", file.close()));
    TRY(explain("替换设置文件失败: {}", platform::rename_replacing(temporary.path(), path)));
    // After the rename there is nothing left to clean up under the temporary name.
    temporary.keep();
    // A success can still carry a message: the text names the secrets that were not saved, and is
    // empty if all were.
    return content.unsaved;
}

}  // namespace reelkeeper
