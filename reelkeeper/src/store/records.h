#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/time.h"
#include "store/words.h"

// The records that the database, the flows and the front end share.

namespace reelkeeper {

/// The id of a row.
using Id = std::int64_t;
using OptionalText = std::optional<std::string>;

enum class AutoMonitorMode { window, continuous };
constexpr auto words(AutoMonitorMode) {
    return word_table("window", "continuous");
}

enum class TaskStatus { waiting, recording, finalizing, completed, failed, interrupted };
constexpr auto words(TaskStatus) {
    return word_table("waiting", "recording", "finalizing", "completed", "failed", "interrupted");
}

/// Who started a task. A restart keeps the trigger of the task that it continues.
enum class Trigger { manual, automatic };
constexpr auto words(Trigger) {
    return word_table("manual", "auto");
}

enum class ConversionState { idle, queued, converting, failed };
constexpr auto words(ConversionState) {
    return word_table("idle", "queued", "converting", "failed");
}

enum class RecoveryPhase { confirming, waiting, starting, recording, stable, offline, exhausted, cancelled, failed };
constexpr auto words(RecoveryPhase) {
    return word_table("confirming", "waiting", "starting", "recording", "stable", "offline", "exhausted", "cancelled",
                      "failed");
}

/// What Douyin says about a room.
struct RoomInfo {
    std::string platform = "douyin";
    std::string room_id;
    std::string anchor_name;
    std::string room_title;
    std::string cover_url;
    std::string avatar_url;
    std::string stream_url;  ///< Empty if the reply offers none that we can record.
    bool is_live = false;
    std::string status_text;
};

struct LiveRoom {
    Id id = 0;
    std::string platform;
    std::string room_id;  ///< Douyin's id, as it stands in the room's link.
    std::string anchor_name;
    OptionalText recording_folder;
    std::string room_title;
    std::string cover_url;
    std::string avatar_url;
    bool is_live = false;
    std::string created_at;
    bool auto_record_enabled = false;
    AutoMonitorMode auto_monitor_mode = AutoMonitorMode::window;
    OptionalText auto_record_retry_at;  ///< RFC 3339.
    OptionalText auto_record_error;
    std::int64_t auto_record_revision = 0;    ///< Rises with every save of the automatic state.
    OptionalText auto_record_daily_time;      ///< Local, "HH:MM".
    OptionalText auto_record_until;           ///< RFC 3339.
    OptionalText last_schedule_trigger_date;  ///< Local, "YYYY-MM-DD".
};

/// The plan of a segmented recording.
struct SegmentOutput {
    std::string file_prefix;     ///< The parts' path, up to "_part001.flv".
    std::string output_pattern;  ///< The same for FFmpeg.
    std::string manifest_path;
    std::uint64_t duration_secs = 0;
};

struct RecordSegment {
    Id id = 0;
    Id task_id = 0;
    std::uint32_t segment_index = 0;  ///< From 1.
    std::string file_path;
    std::int64_t file_size = 0;
    std::string start_time;
    OptionalText end_time;
    StoredWord<TaskStatus> status;  ///< Recording, or one of a task's three final words.
    StoredWord<ConversionState> conversion_state;
    OptionalText conversion_error;
    bool deleted = false;

    [[nodiscard]] bool is_converting() const {
        return conversion_state == ConversionState::queued || conversion_state == ConversionState::converting;
    }
    /// Whether automatic conversion has yet to take it up.
    [[nodiscard]] bool awaits_conversion() const {
        return status == TaskStatus::completed && conversion_state == ConversionState::idle && !deleted &&
               file_path.ends_with(".flv");
    }
};

struct RecordTask {
    Id id = 0;
    Id room_id = 0;
    StoredWord<TaskStatus> status;
    std::string start_time;
    OptionalText end_time;
    OptionalText file_path;  ///< A segmented task has none.
    std::optional<std::int64_t> file_size;
    StoredWord<Trigger> trigger;
    std::optional<Id> recovery_from_task_id;
    std::optional<SegmentOutput> segment_output;
    std::vector<RecordSegment> segments;

    [[nodiscard]] bool is_running() const {
        return status == TaskStatus::recording || status == TaskStatus::finalizing;
    }
};

/// The attempt to go on recording after a stream broke.
struct RecoveryRecord {
    std::uint64_t recovery_id = 0;
    Id room_id = 0;
    Id from_task_id = 0;
    Id task_id = 0;  ///< The broken task, then that of the latest restart.
    StoredWord<Trigger> trigger;
    RecoveryPhase phase = RecoveryPhase::confirming;
    std::uint32_t attempts = 0;
    std::optional<platform::Time> next_attempt_at;
    platform::Time deadline;
    OptionalText last_error;
    std::uint64_t revision = 1;
    bool media_received = false;
};

void to_json(nlohmann::ordered_json& json, const LiveRoom& room);
void to_json(nlohmann::ordered_json& json, const SegmentOutput& plan);
void to_json(nlohmann::ordered_json& json, const RecordSegment& segment);
void to_json(nlohmann::ordered_json& json, const RecordTask& task);
void to_json(nlohmann::ordered_json& json, const RecoveryRecord& record);

}  // namespace reelkeeper
