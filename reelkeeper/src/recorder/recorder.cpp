/*
 * Starts FFmpeg for a task and follows it on a task of its own until the exit handler has
 * returned. The map of entries is the shared state: spawning adds an entry, the follower removes
 * it, and the queries and stop calls look it up in between. Stops travel through the entry's stop
 * source to the supervisor, and the handler's result comes back through its status.
 */
#include "recorder/recorder.h"

#include <algorithm>
#include <atomic>

#include "platform/file.h"
#include "store/json.h"

namespace reelkeeper {

using namespace std::chrono_literals;

// The map, the follower and those who wait share ownership, so an entry outlives its removal from
// the map.
struct Recorder::ProcessEntry {
    ProcessEntry(Id room, platform::Instant now) : room_id(room), progress(RecordingProgress{.started_at = now}) {}

    void request_stop() {
        // The flag is set before the signal, so an exit handler run because of this stop already
        // sees it.
        stop_requested = true;
        stop_signal.request_stop();
    }

    const Id room_id;
    std::stop_source stop_signal;
    std::atomic<bool> stop_requested = false;
    std::atomic<bool> stopped_for_exit = false;
    platform::Guarded<RecordingProgress> progress;
    platform::Watch<std::optional<Result<void>>> status;
};

std::optional<Result<void>> wait_process_result(const ProcessStatus& status, std::stop_token stop) {
    // A wait cut short and a status without a result both come out as an empty optional.
    return status->wait(std::move(stop), [](const auto& result) { return result.has_value(); }).value_or(std::nullopt);
}

Result<void> Recorder::spawn_recording_process(const Recording& recording, const AppSettings& settings,
                                               ExitHandler on_exit) {
    TRY_ASSIGN(const platform::Command command, recording_command(ffmpeg_, recording.capture, settings));
    if (is_process_running(recording.task_id)) return fail("该录制任务已经在运行");
    if (const platform::Path folder = recording.capture.output_path.parent(); !folder.empty())
        TRY(explain("创建输出目录失败: {}", platform::create_folders(folder)));
    // Checked after the folders are made, right before the start, so that their delay counts too.
    // Reaching the limit exactly is already too late.
    if (recording.start_before && clock_.now() >= *recording.start_before) return fail("{}", recovery_out_of_time);

    auto started = platform::Process::start(command);
    if (!started && started.error().kind == platform::ErrorKind::not_found) return fail("ffmpeg 未找到");
    if (!started) return fail("启动 ffmpeg 录制失败: {}", started.error().message);

    const auto entry = std::make_shared<ProcessEntry>(recording.room_id, clock_.now());
    // The entry goes in before the follower starts. Otherwise a process that ends at once could be
    // erased first and then listed for good.
    processes_.lock()->insert_or_assign(recording.task_id, entry);
    const auto spawned = tasks_.spawn([this, task_id = recording.task_id, entry, process = *std::move(started),
                                       handler = std::move(on_exit)](std::stop_token) mutable {
        follow(task_id, *entry, std::move(process), std::move(handler));
    });
    // The child went with the task, and ended with it.
    if (!spawned) processes_.lock()->erase(recording.task_id);
    return explain("无法启动录制监视任务: {}", spawned);
}

void Recorder::follow(Id task_id, ProcessEntry& entry, platform::Process process, ExitHandler on_exit) {
    // Either this entry's own signal or the stop of the entire task group ends the recording.
    const platform::StopScope stop({entry.stop_signal.get_token(), tasks_.token()});
    ProcessOutcome outcome = supervise_recording_process(process, entry.progress, clock_, stop.token());
    log_process_exit(logs_, task_id, outcome);

    // The entry is still in the map here, so the handler can ask whether a stop was requested or
    // came from the exit.
    Result<void> result = on_exit(std::move(outcome));
    if (!result)
        logs_.log_event(LogLevel::error, "recording_finalize_failed", {.task_id = task_id},
                        {{"error", result.error()}});
    // Erased before the result is published, so that whoever wakes on the status no longer finds
    // this run listed as running.
    processes_.lock()->erase(task_id);
    entry.status.set(std::move(result));
}

bool Recorder::is_room_recording(Id room_id) const {
    return std::ranges::any_of(*processes_.lock(), [&](const auto& item) { return item.second->room_id == room_id; });
}

std::optional<RecordingProgress> Recorder::process_progress_snapshot(Id task_id) const {
    const auto entry = find(task_id);
    if (!entry) return std::nullopt;
    return *entry->progress.lock();
}

void Recorder::request_process_stop(Id task_id) {
    if (const auto entry = find(task_id)) entry->request_stop();
}

Result<bool> Recorder::stop_process_and_wait(Id task_id) {
    const auto entry = find(task_id);
    if (!entry) return false;
    entry->request_stop();

    const platform::Deadline limit(clock_, 300s);
    // The pointer aims at the status but owns the entry, which keeps it alive after the follower
    // erases it. A timeout does not withdraw the stop request.
    const auto result = wait_process_result({entry, &entry->status}, limit.token());
    if (!result) return fail("等待录制进程停止超时");
    TRY(*result);
    return true;
}

std::map<Id, ProcessStatus> Recorder::stop_all_processes_for_exit() {
    // Copies the map under the lock, which is released before the entries are signalled.
    const auto entries = *processes_.lock();
    std::map<Id, ProcessStatus> statuses;
    for (const auto& [task_id, entry] : entries) {
        // Leaves stop_requested alone, so a stop for exit can be told from one that was requested
        // for the task.
        entry->stopped_for_exit = true;
        entry->stop_signal.request_stop();
        statuses[task_id] = {entry, &entry->status};
    }
    return statuses;
}

bool Recorder::stop_was_requested(Id task_id) const {
    const auto entry = find(task_id);
    return entry && entry->stop_requested;
}

bool Recorder::stopped_for_exit(Id task_id) const {
    const auto entry = find(task_id);
    return entry && entry->stopped_for_exit;
}

std::shared_ptr<Recorder::ProcessEntry> Recorder::find(Id task_id) const {
    const auto processes = processes_.lock();
    const auto found = processes->find(task_id);
    return found == processes->end() ? nullptr : found->second;
}

}  // namespace reelkeeper
