#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "recorder/ffmpeg.h"
#include "recorder/supervisor.h"

namespace reelkeeper {

inline constexpr std::string_view recovery_out_of_time = "已到最长恢复时间，未启动新进程";

/// Where a recording's result appears, once its process has ended and its exit handler has returned.
using ProcessStatus = std::shared_ptr<const platform::Watch<std::optional<Result<void>>>>;

/// Nothing if `stop` came first.
[[nodiscard]] std::optional<Result<void>> wait_process_result(const ProcessStatus& status, std::stop_token stop);

/// The running FFmpeg processes, by task. A task counts as running until its exit handler has returned. Any thread may
/// call; the lock is a leaf.
class Recorder {
public:
    /// Says what becomes of a recording whose process has ended. It runs on that recording's own thread, and may wait.
    using ExitHandler = std::move_only_function<Result<void>(ProcessOutcome)>;

    struct Recording {
        Id task_id = 0;
        Id room_id = 0;
        Capture capture;
        std::optional<platform::Instant> start_before{};
    };

    /// The supervisors run in `tasks`, whose stop ends every recording gracefully. Join them before destroying this.
    Recorder(platform::Path ffmpeg, platform::Clock& clock, DiagnosticLogs& logs, platform::TaskGroup& tasks)
        : ffmpeg_(std::move(ffmpeg)), clock_(clock), logs_(logs), tasks_(tasks) {}

    /// Callers take turns, under the operation lock.
    [[nodiscard]] Result<void> spawn_recording_process(const Recording& recording, const AppSettings& settings,
                                                       ExitHandler on_exit);

    [[nodiscard]] bool is_process_running(Id task_id) const { return find(task_id) != nullptr; }
    [[nodiscard]] bool is_room_recording(Id room_id) const;
    [[nodiscard]] bool has_running_recordings() const { return !processes_.lock()->empty(); }
    [[nodiscard]] std::optional<RecordingProgress> process_progress_snapshot(Id task_id) const;

    /// Does not wait.
    void request_process_stop(Id task_id);
    /// Waits up to five minutes for the result; false if the task has no process. The exit handler takes the operation
    /// lock, so the caller must not hold it.
    [[nodiscard]] Result<bool> stop_process_and_wait(Id task_id);
    /// Does not wait, but returns what to wait on.
    std::map<Id, ProcessStatus> stop_all_processes_for_exit();

    [[nodiscard]] bool stop_was_requested(Id task_id) const;
    [[nodiscard]] bool stopped_for_exit(Id task_id) const;

private:
    struct ProcessEntry;

    [[nodiscard]] std::shared_ptr<ProcessEntry> find(Id task_id) const;
    void follow(Id task_id, ProcessEntry& entry, platform::Process process, ExitHandler on_exit);

    platform::Path ffmpeg_;
    platform::Clock& clock_;
    DiagnosticLogs& logs_;
    platform::TaskGroup& tasks_;
    platform::Guarded<std::map<Id, std::shared_ptr<ProcessEntry>>> processes_;
};

}  // namespace reelkeeper
