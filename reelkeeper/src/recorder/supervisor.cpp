/*
 * Watches one FFmpeg process from start to end while two threads drain its output pipes. One
 * reader updates the shared progress under its lock, the other collects the tail of the error
 * stream. The calling thread waits for the exit or for a stop, which leads to a polite request and
 * then, if need be, a kill. What happened is gathered in one outcome, from which the log entry
 * takes its level and reason.
 */
#include "recorder/supervisor.h"

#include <algorithm>
#include <thread>

#include "platform/text.h"
#include "store/json.h"

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;
using platform::Process;

constexpr auto stop_grace = 10s;
// Held in microseconds so that its count, 60,000,000, compares directly with FFmpeg's output
// times.
constexpr std::chrono::microseconds stable_after = 60s;
constexpr std::size_t stderr_lines_kept = 50;

ProcessOutcome process_exit_outcome(const platform::Result<int>& exit_code, bool manually_stopped) {
    if (!exit_code) return {.wait_error = exit_code.error().message, .manually_stopped = manually_stopped};
    return {.exit_code = *exit_code, .manually_stopped = manually_stopped};
}

Result<int> stop_ffmpeg_gracefully(Process& process, platform::Clock& clock) {
    if (const auto exit_code = process.exit_code()) return *exit_code;
    // The limit starts before the write, so time spent on sending the request counts as well.
    const platform::Deadline limit(clock, stop_grace);
    TRY(explain("发送 FFmpeg 停止指令失败: {}", process.input().write("q\n")));
    process.input().close();
    const auto exit_code = process.wait(limit.token());
    // Tells a timeout from a wait that failed for another reason, which is passed on below.
    if (!exit_code && limit.expired()) return fail("FFmpeg 正常收尾超时（{} 秒）", stop_grace.count());
    return plainly(exit_code);
}

ProcessOutcome stop_or_kill(Process& process, platform::Clock& clock) {
    const auto stopped = stop_ffmpeg_gracefully(process, clock);
    // Asks again even after a failed request: the process may have ended by itself meanwhile, and
    // then nothing was forced.
    if (const auto exit_code = process.exit_code()) return process_exit_outcome(*exit_code, true);

    const auto killed = process.kill();
    ProcessOutcome outcome = process_exit_outcome(process.wait(), true);
    if (!stopped) outcome.forced_stop_reason = stopped.error();
    // A failed kill is reported only if the wait brought no error of its own.
    if (!outcome.wait_error && !killed) outcome.wait_error = killed.error().message;
    return outcome;
}

ProcessOutcome wait_for_end(Process& process, platform::Clock& clock, std::stop_token stop) {
    const auto exit_code = process.wait(std::move(stop));
    if (exit_code) return process_exit_outcome(exit_code, false);
    // Only a cancelled wait means that a stop was asked for; other errors end in a kill that is
    // not marked as manual.
    if (exit_code.error().kind == platform::ErrorKind::cancelled) return stop_or_kill(process, clock);
    (void)process.kill();  // Its pipes must close, or the readers would never end.
    return process_exit_outcome(exit_code, false);
}

const char* exit_reason(const ProcessOutcome& outcome) {
    if (outcome.forced_stop_reason) return "manual_stop_forced";
    if (outcome.manually_stopped) return outcome.is_clean() ? "manual_stop" : "manual_stop_failed";
    return outcome.is_clean() ? "stream_exit" : "process_error";
}

}  // namespace

// Both clocks must reach a minute. With a first time of 5,000,000 and a largest of 65,000,000 the
// media part holds; one microsecond less and it does not. The largest is never below the first, so
// the subtraction can't wrap.
bool RecordingProgress::is_stable(platform::Instant now) const {
    return ended_at.value_or(now) - started_at >= stable_after && first_out_time_us &&
           max_out_time_us - *first_out_time_us >= static_cast<std::uint64_t>(stable_after.count());
}

ProcessOutcome supervise_recording_process(Process& process, platform::Guarded<RecordingProgress>& progress,
                                           platform::Clock& clock, std::stop_token stop) {
    std::vector<std::string> stderr_tail;
    auto progress_reader = platform::start_thread([&] { read_ffmpeg_progress(process.output(), progress); });
    auto stderr_reader = platform::start_thread([&] { stderr_tail = read_ffmpeg_stderr(process.errors()); });
    // A child whose pipes nobody reads would block on them, so it ends at once.
    if (!progress_reader || !stderr_reader) {
        (void)process.kill();
        // The reader assigns stderr_tail when it ends, so it must be done before the message is
        // added.
        if (stderr_reader) stderr_reader->join();
        const platform::Error& error = progress_reader ? stderr_reader.error() : progress_reader.error();
        stderr_tail.push_back(fmt::format("无法读取 FFmpeg 的输出: {}", error.message));
    }

    ProcessOutcome outcome = wait_for_end(process, clock, std::move(stop));
    // Fixes the run time, so that is_stable no longer grows with the time it is asked.
    progress.lock()->ended_at = clock.now();
    // Joined before the tail is moved out, unless that already happened above.
    if (stderr_reader && stderr_reader->joinable()) stderr_reader->join();
    outcome.stderr_tail = std::move(stderr_tail);
    return outcome;
}

void read_ffmpeg_progress(platform::Reader& output, platform::Guarded<RecordingProgress>& progress) {
    constexpr std::string_view key = "out_time_us=";
    platform::LineReader lines(output);
    // A read error ends the loop just as the end of the stream does.
    while (const auto line = lines.next().value_or(std::nullopt)) {
        if (!line->starts_with(key)) continue;
        std::string_view digits = std::string_view(*line).substr(key.size());
        if (digits.starts_with('+')) digits.remove_prefix(1);
        // Values that are not numbers, such as "N/A", are skipped.
        if (const auto time = platform::parse_integer<std::uint64_t>(digits)) {
            const auto held = progress.lock();
            if (!held->first_out_time_us) held->first_out_time_us = time;
            // A time that falls back does not lower the maximum: 40000 followed by 25000 leaves
            // 40000.
            held->max_out_time_us = std::max(held->max_out_time_us, *time);
        }
    }
}

std::vector<std::string> read_ffmpeg_stderr(platform::Reader& errors) {
    std::vector<std::string> tail;
    const auto keep = [&](std::string line) {
        if (tail.size() == stderr_lines_kept) tail.erase(tail.begin());
        tail.push_back(std::move(line));
    };

    for (platform::LineReader lines(errors);;) {
        const auto line = lines.next();
        // The read error becomes the last line of the tail, and may push out the oldest.
        if (!line) keep(fmt::format("读取 FFmpeg 错误输出失败: {}", line.error().message));
        if (!line || !*line) return tail;
        const std::string_view text = **line;
        // Drops trailing carriage returns. For a line of nothing else the search gives npos, and
        // npos + 1 wraps to 0, an empty line.
        keep(platform::lossy_utf8(text.substr(0, text.find_last_not_of('\r') + 1)));
    }
}

void log_process_exit(DiagnosticLogs& logs, Id task_id, const ProcessOutcome& outcome) {
    logs.log_event(outcome.is_clean() ? LogLevel::info : LogLevel::warning, "recording_process_exit",
                   {.task_id = task_id},
                   {{"reason", exit_reason(outcome)},
                    {"success", outcome.success()},
                    {"exit_code", outcome.exit_code},
                    {"manually_stopped", outcome.manually_stopped},
                    {"forced_stop_reason", outcome.forced_stop_reason},
                    {"wait_error", outcome.wait_error},
                    {"stderr_tail", outcome.stderr_tail}});
}

}  // namespace reelkeeper
