/*
 * Writes events and API exchanges as JSON into two rolling logs, redacting them before they reach
 * `RollingLog::append`. `apply_log_settings` hands checked limits to both; until it runs, the
 * recorder writes with default limits and the API log drops its entries. A failed write is kept as
 * that log's last error, which `get_recording_log_info` reports.
 */
#include "store/recording_log.h"

#include "store/json.h"
#include "store/names.h"
#include "store/redaction.h"

namespace reelkeeper {
namespace {

RollingLog::Limits usable_limits(bool enabled, std::uint64_t size_mib, std::uint64_t backup_count) {
    // Each limit is judged by itself: a size of 0 leaves the default size, while a valid backup
    // count beside it still applies.
    RollingLog::Limits limits{.enabled = enabled};
    if (size_mib >= 1 && size_mib <= largest_log_mib) limits.max_size_mib = size_mib;
    if (backup_count >= 1 && backup_count <= most_log_backups) limits.backup_count = backup_count;
    return limits;
}

}  // namespace

void to_json(OrderedJson& json, const RecordingLogInfo& info) {
    json["directory"] = info.directory;
    json["last_error"] = info.last_error;
    json["api_last_error"] = info.api_last_error;
}

DiagnosticLogs::DiagnosticLogs(const platform::Path& folder, const platform::Clock& clock)
    : folder_(folder),
      clock_(clock),
      recorder_(folder, "recorder", {.enabled = true}, clock),
      api_(folder, "douyin-api", {.enabled = false}, clock) {}

void DiagnosticLogs::apply_log_settings(const AppSettings& settings) {
    api_.configure(
        usable_limits(settings.api_log_enabled, settings.api_log_max_size_mib, settings.api_log_backup_count));
    const auto limits = usable_limits(true, settings.log_max_size_mib, settings.log_backup_count);
    // `configure` returns true if the limits differ, so saving the same settings again logs
    // nothing. The entry also sets off the sweep for surplus backups, which waits for the next
    // write.
    if (recorder_.configure(limits)) {
        log_event(LogLevel::info, "logging_configured", {},
                  {{"backup_count", limits.backup_count}, {"max_size_mib", limits.max_size_mib}});
    }
}

void DiagnosticLogs::log_event(LogLevel level, std::string_view event, LogSubject subject, Json details) {
    // Redaction covers `details` alone, so text from outside belongs there and not in `event`.
    redact_log_value(details);
    recorder_.append(platform::write_json(Json{{"timestamp", format_log_time(clock_.wall())},
                                               {"level", level},
                                               {"event", event},
                                               {"task_id", subject.task_id},
                                               {"room_id", subject.room_id},
                                               {"details", std::move(details)}}));
}

void DiagnosticLogs::write_api_log_entry(Json entry) {
    if (!api_.enabled()) return;
    // These two texts first get the recorder's treatment, which drops a quoted reply and limits
    // the length; `redact_api_json` does neither. Testing for a string first also keeps
    // `entry[key]` from inserting a null under a missing key.
    for (const char* key : {"error", "response_read_error"})
        if (member(entry, key).is_string()) redact_log_value(entry[key]);
    redact_api_json(entry);
    api_.append(platform::write_json(entry));
}

RecordingLogInfo DiagnosticLogs::get_recording_log_info() const {
    return {folder_.text(), recorder_.last_error(), api_.last_error()};
}

}  // namespace reelkeeper
