#pragma once

#include <memory>
#include <optional>
#include <string>

#include "monitor/snapshot.h"
#include "platform/clock.h"
#include "platform/task.h"
#include "recording/capture.h"
#include "state/config.h"

namespace reelwatch::monitor {

/// How long after a recording ends by itself the stream is expected back, and how often it is looked for meanwhile.
inline constexpr std::chrono::seconds reconnectWindow(120);
inline constexpr std::chrono::seconds reconnectInterval(5);

/// All that the engine knows of one streamer. The engine's lock guards it.
struct item {
    explicit item(platform::Clock& engineClock) : clock(engineClock) {}

    platform::Clock& clock;
    Row row;
    /// What `row.NextCheck` shows, on the clock that the user cannot set.
    std::optional<platform::Instant> due;

    /// Set from the beginning of a start to the end of its capture.
    std::optional<platform::StopScope> recordCancel;
    std::unique_ptr<recording::Handle> handle;
    state::Config config;  ///< In force when the recording started; its conversions use it.

    std::optional<platform::Instant> recoveryUntil;  ///< The end of the reconnect window.
    std::optional<platform::Instant> retryAfter;     ///< Not even the user gets a check before it.
    std::string recordingIssue;                      ///< Needs the user's action; shown until a recording starts.

    [[nodiscard]] const std::string& id() const { return row.Streamer.ID; }
    [[nodiscard]] bool polled() const { return !row.Streamer.Paused && !handle; }
    [[nodiscard]] bool mayRecord() const { return !row.Streamer.Paused && !row.Streamer.RecordingPaused; }
    [[nodiscard]] std::chrono::seconds interval(const state::Config& settings) const;

    void checkAt(platform::Instant instant);
    void checkIn(platform::Duration span) { checkAt(clock.now() + span); }
    /// Due now, but not before `retryAfter`.
    void queueCheck();
    void unschedule();

    /// Shows `status`, unless there is an error to attend to.
    void settle(Status status) { row.Status = row.Error.empty() ? status : Status::needsAttention; }
    /// Ends the capture, or a start that is under way, without waiting.
    void stop();

    /// Tells the user when the streamer will be looked at next.
    [[nodiscard]] std::string nextCheckMessage(const state::Config& settings) const;
};

}  // namespace reelwatch::monitor
