/*
 * Turns times, sizes and the progress of jobs into the texts shown to the user, and tells how soon
 * a running clock needs its next redraw. The functions keep no state, and the longer texts are put
 * together from the shorter ones: the details of a conversion begin with its status line and use
 * the same wording for durations. Values that are not known yet, such as a speed or a total size
 * of zero, are left out of the text.
 */
#include "app/format.h"

#include <fmt/format.h>

#include <algorithm>

#include "monitor/engine.h"

namespace reelwatch::app {
namespace {

using namespace std::chrono_literals;
using recording::Phase;

constexpr double mebibyte = 1 << 20;
constexpr double gibibyte = 1 << 30;

// Phases without a wording of their own fall back to the kind of job, repair or conversion.
std::string_view activity(const monitor::ProcessingState& job) {
    switch (job.Progress.Phase) {
        case Phase::preparingConversion:
        case Phase::preparingRepair: return "Preparing";
        case Phase::preparingRecovery: return "Preparing recovery";
        case Phase::applyingOptions: return "Applying options";
        case Phase::encoding: return "Encoding";
        case Phase::repairing: return "Repairing";
        case Phase::verifying: return "Validating";
        case Phase::saving: return "Saving";
        case Phase::finishing: return "Finishing";
        default: return job.Repair ? "Repairing" : "Converting";
    }
}

}  // namespace

std::string timestamp(const std::optional<platform::Time>& time) {
    return time ? platform::format_time(platform::to_local(*time), "%Y-%m-%d %H:%M:%S") : noValue;
}

std::string duration(platform::Duration span) {
    // Drops the fraction and turns negative spans into zero. 3725 seconds then read 1小时02分, and
    // 125 seconds 2分05秒.
    const std::int64_t seconds = std::max<std::int64_t>(span / 1s, 0);
    if (seconds >= 3600) return fmt::format("{}小时{:02}分", seconds / 3600, seconds / 60 % 60);
    if (seconds >= 60) return fmt::format("{}分{:02}秒", seconds / 60, seconds % 60);
    return fmt::format("{}秒", seconds);
}

std::string bytesLabel(std::int64_t bytes) {
    const auto size = static_cast<double>(bytes);
    // The units are powers of two: 1,572,864 bytes read 1.5 MB, and 1,073,741,824 bytes are the
    // first to read as GB.
    return size < gibibyte ? fmt::format("{:.1f} MB", size / mebibyte) : fmt::format("{:.2f} GB", size / gibibyte);
}

std::optional<platform::Duration> refreshClock(platform::Duration span, counting direction) {
    // Below one second the countdown already shows zero, so no further redraw is needed.
    if (direction == counting::down && span < 1s) return std::nullopt;
    if (span < 1h) return 1s;
    // From an hour on the text changes once a minute. With 1:00:20 on the clock, counting up waits
    // 40 seconds for the next minute; counting down waits 20 seconds and a millisecond more, to
    // land just below the full minute.
    return direction == counting::down ? span % 1min + 1ms : 1min - span % 1min;
}

std::string conversionStatus(const monitor::ProcessingState& job) {
    // Waiting and canceling come before the phase and the percentage, which would mislead in those
    // states.
    if (job.Queued) return "Queued…";
    if (job.Progress.Phase == Phase::canceling) return "Canceling…";
    // A negative Overall means that there is no estimate, so only the activity is named.
    return job.Overall < 0 ? fmt::format("{}…", activity(job)) : fmt::format("{} {}%", activity(job), job.Overall);
}

std::string conversionDetails(platform::Time now, const monitor::ProcessingState& job) {
    std::string text = conversionStatus(job);
    if (job.Progress.MediaTime > 0s) text += "\nProcessed this pass: " + duration(job.Progress.MediaTime);
    if (job.Progress.Speed > 0) text += fmt::format("\nSpeed: {:.1f}×", job.Progress.Speed);
    if (job.StartedAt) text += "\nElapsed: " + duration(now - *job.StartedAt);
    if (!job.Queued) {
        text +=
            "\nOverall estimates media work across all passes, not time remaining. Recovery can add passes and revise "
            "the estimate.";
    }
    return text;
}

std::string downloadProgress(const ffmpeg::Progress& progress) {
    // Until bytes arrive, the name of the stage is all there is to show.
    if (progress.Received <= 0) return std::string(progress.Stage);
    std::string text = fmt::format("Downloading FFmpeg… {:.1f} MB", static_cast<double>(progress.Received) / mebibyte);
    // Without a known total, only the received amount is shown.
    if (progress.Total > 0) text += fmt::format(" / {:.1f} MB", static_cast<double>(progress.Total) / mebibyte);
    return text;
}

std::string queueEstimate(const state::Config& config, int queueTargets) {
    const monitor::Intervals intervals = monitor::EffectiveIntervals(config, queueTargets);
    return fmt::format(
        "监控队列估算 · 符合条件的主播：{} 位\n"
        "预计轮询间隔：普通优先级 {} / 低优先级 {}\n"
        "请求间隔下限：{}。网络延迟可能让实际间隔变长。",
        queueTargets, duration(intervals.Normal), duration(intervals.LowPriority), duration(intervals.QueueFloor));
}

}  // namespace reelwatch::app
