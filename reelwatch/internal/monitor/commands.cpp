// What the app asks of the engine.

#include <algorithm>

#include "monitor/conversions.h"
#include "monitor/engine.h"
#include "monitor/item.h"
#include "platform/text.h"
#include "recording/options.h"
#include "tiktok/input.h"

namespace reelwatch::monitor {
namespace {

using fault::Fail;
using logging::Level;
using state::Streamer;

constexpr char noSuchStreamer[] = "streamer no longer exists";

/// Makes a change of the pauses or the priority take effect.
void reschedule(item& entry) {
    // Comes first because unschedule below must win for a paused streamer; the other way round,
    // the pause would still leave a check queued.
    entry.queueCheck();
    if (!entry.mayRecord()) {
        entry.recoveryUntil.reset();
        entry.stop();
    }
    // While a recording has its handle, its status stays as it is; completed sets the next one.
    if (entry.handle) return;
    if (entry.row.Streamer.Paused) {
        entry.row.Status = Status::monitoringPaused;
        entry.unschedule();
    } else if (entry.row.Error.empty() || entry.row.Status == Status::monitoringPaused) {
        // An error stays on show across such changes, except when monitoring resumes from a pause.
        entry.settle(Status::waiting);
    }
}

}  // namespace

// One round asks each target once with the request delay between, and neither interval may be
// shorter. With a delay of 5 seconds and 30 targets a round takes 150, so a poll interval of 60
// becomes 150 while a cold interval of 300 stays. A negative count is taken as zero.
Intervals EffectiveIntervals(const state::Config& config, int queueTargets) {
    using std::chrono::seconds;
    const seconds round(config.RequestDelaySeconds * std::max(queueTargets, 0));
    return {std::max(seconds(config.PollSeconds), round), std::max(seconds(config.ColdSeconds), round), round};
}

// Writes to the store alone and then wakes the engine, so for a moment a streamer may be stored
// without an item. Edit allows for that.
fault::Result<void> Engine::Add(std::string_view input, std::string_view displayName) {
    TRY_ASSIGN(const std::string id, tiktok::ParseID(input));
    TRY(store_.Update([&](state::Data& data) -> fault::Result<void> {
        // Tested within the update and on the parsed ID, so two inputs that lead to one ID count
        // as a duplicate.
        if (std::ranges::count(data.Streamers, id, &Streamer::ID) > 0) {
            return Fail("this streamer is already in the list");
        }
        data.Streamers.push_back(
            {.ID = id, .CustomName = std::string(platform::trim(displayName)), .AddedAt = clock_.wall()});
        return {};
    }));
    log_.Write(Level::info, id, "Streamer added");
    wakeUp();
    return {};
}

// Runs the change on the stored record, then copies the result to the row. If the update fails,
// the row stays as it was.
fault::Result<void> Engine::Edit(const std::string& id, const std::function<void(Streamer&)>& change) {
    // Locked first, so that the loop cannot act on the saved change before this does, and see it undone.
    const auto items = items_.lock();
    Streamer before;
    Streamer after;
    TRY(store_.Update([&](state::Data& data) -> fault::Result<void> {
        const auto stored = std::ranges::find(data.Streamers, id, &Streamer::ID);
        if (stored == data.Streamers.end()) return Fail(noSuchStreamer);
        before = *stored;
        change(*stored);
        after = *stored;
        return {};
    }));

    if (const auto known = items->find(id); known != items->end()) {
        known->second->row.Streamer = after;
        const auto flags = [](const Streamer& of) { return std::tuple(of.Paused, of.RecordingPaused, of.LowPriority); };
        // A change of name alone leaves the schedule as it is.
        if (flags(before) != flags(after)) reschedule(*known->second);
    }
    wakeUp();
    return {};
}

fault::Result<void> Engine::SetRecordingPaused(const std::string& id, bool paused) {
    TRY(Edit(id, [&](Streamer& streamer) { streamer.RecordingPaused = paused; }));
    log_.Write(Level::info, id, paused ? "Recording paused; monitoring remains active" : "Recording enabled");
    return {};
}

fault::Result<void> Engine::SetMonitoringPaused(const std::string& id, bool paused) {
    TRY(Edit(id, [&](Streamer& streamer) { streamer.Paused = paused; }));
    log_.Write(Level::info, id, paused ? "Monitoring paused" : "Monitoring resumed");
    return {};
}

fault::Result<void> Engine::RetryCheck(const std::string& id) {
    const state::Config config = store_.Config();
    if (!config.PollingEnabled) return Fail("enable monitoring in Settings before retrying");
    const auto items = items_.lock();
    if (!items->contains(id)) return Fail(noSuchStreamer);
    item& entry = *items->at(id);
    if (entry.row.Streamer.Paused) return Fail("resume monitoring for this streamer before retrying");
    // recordCancel is set from the start of the connection until completed or startFailed clears
    // it, so it covers connecting, recording and finalizing. A check in flight is known by its
    // status alone.
    if (entry.recordCancel || entry.row.Status == Status::checking) {
        return Fail("this streamer is already being checked or recorded");
    }
    entry.queueCheck();
    log_.Write(Level::info, id, "Stream check queued by user. " + entry.nextCheckMessage(config));
    wakeUp();
    return {};
}

// Removing an unknown ID is no error. Only the streamer leaves the store: entries of past
// recordings are not touched, and an item that is still known is told to stop.
fault::Result<void> Engine::Remove(const std::string& id) {
    const auto items = items_.lock();
    TRY(store_.Update([&](state::Data& data) {
        std::erase_if(data.Streamers, [&](const Streamer& streamer) { return streamer.ID == id; });
        return fault::Result<void>();
    }));
    if (items->contains(id)) items->at(id)->stop();
    log_.Write(Level::info, id, "Streamer removed; existing files kept");
    wakeUp();
    return {};
}

// Input is tested before anything is saved. FFmpeg arguments are tested only with processing on,
// so unusable ones can be stored while it is off.
fault::Result<void> Engine::SaveConfig(state::Config config) {
    TRY_ASSIGN(config.Cookie, tiktok::ParseCookie(config.Cookie));
    if (config.PostProcess) TRY(recording::OutputArgs(config.FFmpegArgs));

    const auto items = items_.lock();
    const state::Config before = store_.Config();
    // The store may have tidied the record, and a secret that it could not protect keeps its old value while the rest
    // is saved: the engine goes by what the store now holds.
    const fault::Result<void> saved = store_.SaveConfig(std::move(config));
    const state::Config now = store_.Config();
    // A failure that left the settings as they were ends here. One that saved a part of them goes
    // on, and its error is still returned at the end.
    if (!saved && now == before) return saved;
    configure(now);
    const bool proxyChanged = now.Proxy != before.Proxy;
    for (const auto& [id, entry] : *items) {
        if (proxyChanged) entry->stop();
        if (entry->polled()) entry->queueCheck();
        if (now.PollingEnabled) continue;
        // With monitoring off, no check should follow that could end the reconnecting state, so it
        // is ended here.
        entry->recoveryUntil.reset();
        if (entry->row.Status == Status::reconnecting) entry->row.Status = Status::waiting;
    }
    if (saved) {
        log_.Write(Level::info, {}, "Settings saved");
    } else {
        log_.WriteError(Level::warn, "settings", "Settings saved, but a secret could not be stored", saved.error());
    }
    wakeUp();
    return saved;
}

fault::Result<void> Engine::RetryProcessing(const std::string& recordingID) {
    return conversions_->retryProcessing(recordingID, jobKind::conversion);
}

fault::Result<void> Engine::RepairRecording(const std::string& recordingID) {
    return conversions_->retryProcessing(recordingID, jobKind::repair);
}

fault::Result<void> Engine::CancelProcessing(const std::string& recordingID) {
    return conversions_->cancel(recordingID);
}

std::vector<ProcessingFailure> Engine::TakeProcessingFailures() {
    return conversions_->takeFailures();
}

// Returns the very pointer it was given if nothing has changed, so a caller can tell by comparing
// pointers. A null previous yields a new snapshot.
std::shared_ptr<const Snapshot> Engine::SnapshotIfChanged(std::shared_ptr<const Snapshot> previous) const {
    const auto items = items_.lock();
    const bool polling = store_.Config().PollingEnabled;
    // The counts follow from the rows, so these need no comparing of their own.
    const auto sameRow = [](const auto& known, const Row& row) { return known.second->row == row; };
    const bool sameJobs = previous && previous->ProcessingRevision == conversions_->revision();
    // The ranges must also match in length, so an added or removed streamer counts as a change.
    if (sameJobs && previous->Polling == polling && std::ranges::equal(*items, previous->Rows, sameRow)) {
        return previous;
    }

    Snapshot snapshot{.Polling = polling};
    for (const auto& [id, entry] : *items) {
        snapshot.Rows.push_back(entry->row);
        snapshot.Recording += entry->row.Status == Status::recording;
        snapshot.MonitoringPaused += entry->row.Streamer.Paused;
        snapshot.RecordingPaused += entry->row.Streamer.RecordingPaused;
        snapshot.QueueTargets += entry->polled();
    }
    // states reads the revision and the jobs under one lock, so the pair belongs to one moment.
    // Unchanged jobs are shared with the previous snapshot instead of being copied.
    std::tie(snapshot.ProcessingRevision, snapshot.Processing) =
        sameJobs ? std::pair(previous->ProcessingRevision, previous->Processing) : conversions_->states();
    return std::make_shared<const Snapshot>(std::move(snapshot));
}

}  // namespace reelwatch::monitor
