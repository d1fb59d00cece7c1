#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fault/error.h"
#include "logging/log.h"
#include "monitor/events.h"
#include "monitor/snapshot.h"
#include "platform/clock.h"
#include "platform/task.h"
#include "recording/process.h"
#include "state/store.h"
#include "tiktok/client.h"

namespace reelwatch::monitor {

using Conversion = std::function<decltype(recording::ProcessWithProgress)>;

/// What an engine works with. The program takes it as it is.
struct Services {
    platform::Clock* clock = &platform::Clock::system();
    tiktok::Endpoints endpoints{};
    Conversion process = recording::ProcessWithProgress;
    Conversion repair = recording::RepairWithProgress;
};

struct Intervals {
    std::chrono::seconds Normal;
    std::chrono::seconds LowPriority;
    std::chrono::seconds QueueFloor;  ///< One round of paced requests.
};

/// How often streamers are checked in effect, when `queueTargets` of them share the request queue.
[[nodiscard]] Intervals EffectiveIntervals(const state::Config& config, int queueTargets);

class conversionQueue;
struct item;

/// Polls the followed streamers, records those that are live and converts what it recorded.
///
/// Any thread may call it. A command saves its change before it acts on it, so it waits for the disk; its error is
/// worded for the user. The engine's lock comes before the store's and the log's, and is never held across a request.
class Engine {
public:
    /// Closes the history entries that an earlier run left open and clears away its unfinished conversions. It takes
    /// commands at once, and polls once started. The arguments must outlive it.
    Engine(state::Store& store, logging::Log& log, Services services = {});
    ~Engine();

    /// Begins to poll, and to clear away what earlier runs abandoned. Call it once.
    [[nodiscard]] fault::Result<void> Start();

    /// `input` is a user name or a link.
    [[nodiscard]] fault::Result<void> Add(std::string_view input, std::string_view displayName);
    /// `change` runs under the store's lock, and must leave the id alone.
    [[nodiscard]] fault::Result<void> Edit(const std::string& id, const std::function<void(state::Streamer&)>& change);
    [[nodiscard]] fault::Result<void> SetRecordingPaused(const std::string& id, bool paused);
    [[nodiscard]] fault::Result<void> SetMonitoringPaused(const std::string& id, bool paused);
    [[nodiscard]] fault::Result<void> RetryCheck(const std::string& id);
    /// Keeps the streamer's files and history.
    [[nodiscard]] fault::Result<void> Remove(const std::string& id);
    /// Applies at once. A change of proxy ends the running recordings, which then start anew through it.
    [[nodiscard]] fault::Result<void> SaveConfig(state::Config config);

    /// These three take the id of a history entry.
    [[nodiscard]] fault::Result<void> RetryProcessing(const std::string& recordingID);
    [[nodiscard]] fault::Result<void> RepairRecording(const std::string& recordingID);
    [[nodiscard]] fault::Result<void> CancelProcessing(const std::string& recordingID);
    /// The conversions that failed since the last call.
    [[nodiscard]] std::vector<ProcessingFailure> TakeProcessingFailures();

    /// `previous` itself if nothing has changed since, else a new snapshot.
    [[nodiscard]] std::shared_ptr<const Snapshot> SnapshotIfChanged(
        std::shared_ptr<const Snapshot> previous = {}) const;
    [[nodiscard]] EventQueue& Events() { return events_; }

    /// Ends every capture and conversion, finalises the history and waits for all that. The destructor calls it too.
    void Close();

private:
    using itemTable = std::map<std::string, std::unique_ptr<item>>;
    using lockedItems = platform::Guarded<itemTable>::Locked;

    void configure(const state::Config& config);
    void wakeUp() { wake_.set(true); }
    [[nodiscard]] bool closing() const { return tasks_.token().stop_requested(); }

    // The polling loop. Only its thread adds and removes items, so one stays valid there while the lock is let go.
    void run(std::stop_token stop);
    void reconcile();
    void follow(item& entry);
    [[nodiscard]] item* next();
    void finishCaptures();

    void check(item& entry);
    void rememberProfile(item& entry, const tiktok::Stream& stream);
    void checkFailed(item& entry, const tiktok::Lookup& answer, const state::Config& config);
    void foundOffline(item& entry, Status previous, const state::Config& config);
    void startRecording(lockedItems items, item& entry, const tiktok::Stream& stream, const state::Config& config);
    void startFailed(item& entry, const fault::Error& error, const state::Config& config);
    void started(item& entry, const state::Streamer& streamer);

    void collectClips(item& entry);
    void completed(item& entry);
    void recoverHistory();
    void removeAbandonedWork(std::stop_token stop) const;

    state::Store& store_;
    logging::Log& log_;
    platform::Clock& clock_;
    tiktok::Client client_;
    EventQueue events_;
    platform::Watch<bool> wake_;
    platform::Guarded<itemTable> items_;
    std::unique_ptr<conversionQueue> conversions_;
    platform::TaskGroup tasks_;
};

}  // namespace reelwatch::monitor
