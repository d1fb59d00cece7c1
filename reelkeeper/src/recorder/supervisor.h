#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/task.h"
#include "store/recording_log.h"

namespace reelkeeper {

struct RecordingProgress {
    platform::Instant started_at;
    std::optional<platform::Instant> ended_at{};
    /// The first and the largest time in the output that FFmpeg reported.
    std::optional<std::uint64_t> first_out_time_us{};
    std::uint64_t max_out_time_us = 0;

    [[nodiscard]] bool has_media() const { return max_out_time_us > 0; }
    /// Whether the process has run for a minute and written a minute of media.
    [[nodiscard]] bool is_stable(platform::Instant now) const;
};

/// How a recording process ended.
struct ProcessOutcome {
    std::vector<std::string> stderr_tail{};
    OptionalText forced_stop_reason{};  ///< Why it had to be killed.
    OptionalText wait_error{};
    std::optional<int> exit_code{};
    bool manually_stopped = false;

    [[nodiscard]] bool success() const { return exit_code == 0; }
    [[nodiscard]] bool is_clean() const { return success() && !forced_stop_reason && !wait_error; }
};

/// Follows FFmpeg to its end. At `stop` it is asked to close its files, and killed if it has not after ten seconds.
[[nodiscard]] ProcessOutcome supervise_recording_process(platform::Process& process,
                                                         platform::Guarded<RecordingProgress>& progress,
                                                         platform::Clock& clock, std::stop_token stop);

/// These read one of FFmpeg's streams to its end. The second returns the last 50 lines.
void read_ffmpeg_progress(platform::Reader& output, platform::Guarded<RecordingProgress>& progress);
[[nodiscard]] std::vector<std::string> read_ffmpeg_stderr(platform::Reader& errors);

void log_process_exit(DiagnosticLogs& logs, Id task_id, const ProcessOutcome& outcome);

}  // namespace reelkeeper
