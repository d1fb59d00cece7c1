#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "store/records.h"
#include "store/rolling_log.h"
#include "store/settings.h"

namespace reelkeeper {

enum class LogLevel { info, warning, error };
constexpr auto words(LogLevel) {
    return word_table("INFO", "WARN", "ERROR");
}

/// The task and the room that an entry is about.
struct LogSubject {
    std::optional<Id> task_id{};
    std::optional<Id> room_id{};
};

struct RecordingLogInfo {
    std::string directory;
    OptionalText last_error;
    OptionalText api_last_error;
};

void to_json(nlohmann::ordered_json& json, const RecordingLogInfo& info);

/// "recorder.log" and "douyin-api.log", in JSON Lines. Secrets are removed from every entry, and no write fails its
/// caller. Their locks are leaves: any thread may write, under any lock.
class DiagnosticLogs {
public:
    DiagnosticLogs(const platform::Path& folder, const platform::Clock& clock);

    /// A limit that is out of range takes its default.
    void apply_log_settings(const AppSettings& settings);

    void log_event(LogLevel level, std::string_view event, LogSubject subject, nlohmann::json details);

    [[nodiscard]] bool api_log_enabled() const { return api_.enabled(); }
    void write_api_log_entry(nlohmann::json entry);

    [[nodiscard]] RecordingLogInfo get_recording_log_info() const;

private:
    platform::Path folder_;
    const platform::Clock& clock_;
    RollingLog recorder_;
    RollingLog api_;
};

}  // namespace reelkeeper
