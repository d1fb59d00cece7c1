#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "platform/time.h"
#include "recording/progress.h"
#include "state/data.h"

// What the engine shows of itself. These are plain copies.

namespace reelwatch::monitor {

enum class Status {
    waiting,
    checking,
    starting,
    recording,
    finalizing,  ///< The capture was asked to stop.
    live,        ///< But recording is paused.
    offline,
    reconnecting,  ///< Not live, shortly after a recording ended by itself.
    monitoringPaused,
    needsAttention,
    accessNeeded,  ///< Live, but the check failed.
};

/// "Waiting", "Live · access needed" and so on.
[[nodiscard]] std::string_view Text(Status status);

/// One streamer.
struct Row {
    state::Streamer Streamer{};
    monitor::Status Status = Status::waiting;
    std::string Error{};
    std::optional<platform::Time> LastCheck{};
    std::optional<platform::Time> NextCheck{};
    std::optional<platform::Time> StartedAt{};  ///< Of the running recording ...
    platform::Path Path{};                      ///< ... and the file that it is writing.
    bool Live = false;                          ///< According to the last check that could tell.
    std::optional<platform::Time> LiveCheckedAt{};

    bool operator==(const Row&) const = default;
};

/// A recording has started.
struct Event {
    std::string Name;
    std::string StreamerID;
    platform::Path Path;
};

/// One conversion job. A percentage is -1 while unknown, and never reaches 100.
struct ProcessingState {
    bool Queued = false;
    bool Repair = false;
    bool Cancelable = false;
    std::optional<platform::Time> StartedAt{};
    recording::Progress Progress{};
    int Pass = 0;  ///< Passes over the media that have begun, of `Passes` expected.
    int Passes = 0;
    int Percent = -1;  ///< Of this pass.
    int Overall = -1;
};

/// By the path of the raw file.
using ProcessingStates = std::map<platform::Path, ProcessingState>;

/// A failed job that the user has yet to hear of.
struct ProcessingFailure {
    std::string StreamerID;
    platform::Path Path;
    std::string Message;
    bool Repair = false;
};

struct Snapshot {
    std::vector<Row> Rows{};  ///< By id.
    int Recording = 0;
    int MonitoringPaused = 0;
    int RecordingPaused = 0;
    int QueueTargets = 0;  ///< The streamers that take part in polling.
    bool Polling = false;
    std::uint64_t ProcessingRevision = 0;
    /// Never null. Snapshots of one `ProcessingRevision` share it.
    std::shared_ptr<const ProcessingStates> Processing = std::make_shared<const ProcessingStates>();
};

}  // namespace reelwatch::monitor
