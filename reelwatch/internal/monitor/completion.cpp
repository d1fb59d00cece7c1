// How the engine takes finished files into the history, and what it does next.

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "monitor/conversions.h"
#include "monitor/engine.h"
#include "monitor/history.h"
#include "monitor/item.h"
#include "platform/file.h"
#include "recording/work.h"

namespace reelwatch::monitor {
namespace {

using logging::Level;

// Matches by path, for a finished clip as well as for the last file. A result without an error
// leaves an error that is already in the entry.
void closeEntries(state::Data& data, const recording::Result& result) {
    for (state::Recording& entry : data.Recordings) {
        if (entry.Path != result.Path) continue;
        entry.EndedAt = result.EndedAt;
        entry.Bytes = result.Bytes;
        if (result.Err) entry.Error = fault::Reason(result.Err);
    }
}

/// Whether all that arrived is safely in the file.
bool intact(const recording::Result& result) {
    // An error does not count against the file if the connection simply ended, since what came
    // before was received.
    return result.Bytes > 0 && (!result.Err || result.TransportEnded);
}

bool conversionDue(const item& entry, const recording::Result& result) {
    // Goes by the settings that the recording began with. A file must be larger than
    // EmptyRecordingSize, so one of exactly that size is left out.
    return entry.config.PostProcess && intact(result) && result.Bytes > state::EmptyRecordingSize;
}

std::pair<Level, std::string> recordingCompletion(const recording::Result& result, bool stopped) {
    const std::string reason = fault::Reason(result.Err);
    if (result.Bytes <= 0) {
        return {levelOf(result.Err), "Recording stopped before any saved media could be confirmed." +
                                         (result.Err ? " " + reason + "." : "")};
    }
    // Tested before Err, since a closed connection can bring an error as well and is not told as a
    // failure.
    if (result.TransportEnded) {
        return {Level::info,
                fmt::format("The video connection closed; received raw FLV saved ({} bytes).", result.Bytes)};
    }
    if (result.Err) {
        return {
            levelOf(result.Err),
            fmt::format(
                "Recording stopped: {}. Existing raw FLV kept ({} bytes); file completeness could not be confirmed.",
                reason, result.Bytes)};
    }
    if (stopped) return {Level::info, fmt::format("Recording stopped; raw FLV finalized ({} bytes).", result.Bytes)};
    return {Level::info, fmt::format("Raw FLV finalized ({} bytes).", result.Bytes)};
}

}  // namespace

void Engine::collectClips(item& entry) {
    for (const recording::Clip& clip : entry.handle->TakeClips()) {
        // The old entry is closed and the next one opened in a single save, so that the history
        // does not show the one without the other.
        persist(store_, log_, [&](state::Data& data) {
            closeEntries(data, clip);
            data.Recordings.push_back(openEntry(entry.row.Streamer, clip.NextPath, clip.NextStartedAt));
        });
        entry.row.Path = clip.NextPath;
        log_.WriteError(Level::info, entry.id(), "Raw FLV clip completed", clip.Err);
        // Comes after the save, because processCopy looks up the entry by its path and works out
        // the length from its start and end.
        if (conversionDue(entry, clip)) conversions_->processCopy(entry.id(), clip.Path, entry.config);
    }
}

void Engine::completed(item& entry) {
    // Clips still waiting in the handle come first: they open the entry of the last file, which
    // the result then closes, and the handle is gone below.
    collectClips(entry);
    // Must be read before the status is overwritten below.
    const bool stopped = entry.row.Status == Status::finalizing || !entry.mayRecord();
    const recording::Result result = entry.handle->Result();
    persist(store_, log_, [&](state::Data& data) { closeEntries(data, result); });

    entry.handle.reset();
    entry.recordCancel.reset();
    entry.recoveryUntil.reset();
    entry.row.StartedAt.reset();
    entry.row.Path = {};

    const state::Config config = store_.Config();
    if (fault::RequiresAction(result.Err)) {
        entry.row.Status = Status::needsAttention;
        entry.row.Error = entry.recordingIssue = "Recording stopped: " + fault::Reason(result.Err);
        // Trying again at once would only fill the history with empty recordings.
        entry.checkIn(entry.interval(config));
    } else {
        entry.row.Status = Status::waiting;
        entry.checkIn(stopped ? std::chrono::seconds(0) : reconnectInterval);
        // Only a recording that broke off by itself with its data saved gets a window, in which
        // foundOffline keeps checking at the short interval. A stop by the user gets none.
        if (!stopped && intact(result) && config.PollingEnabled) entry.recoveryUntil = clock_.now() + reconnectWindow;
    }

    auto [level, text] = recordingCompletion(result, stopped || closing());
    if (!closing()) text += " " + entry.nextCheckMessage(config);
    log_.WriteError(level, entry.id(), text, result.Err);
    if (conversionDue(entry, result)) conversions_->processCopy(entry.id(), result.Path, entry.config);
}

// Takes each unfinished entry for one that was cut off, so it must run before a new recording
// opens its own.
void Engine::recoverHistory() {
    if (std::ranges::all_of(store_.Data().Recordings, &state::Recording::Finished)) return;
    persist(store_, log_, [&](state::Data& data) {
        for (state::Recording& entry : data.Recordings) {
            if (entry.Finished()) continue;
            const auto file = platform::status(entry.Path);
            // The last write to the file stands for the end. If the file cannot be read, the
            // present time is used and the stored size stays.
            entry.EndedAt = file ? file->modified : clock_.wall();
            if (file) entry.Bytes = file->size;
            entry.Error = "Application stopped before finalization; original FLV preserved";
        }
    });
    log_.Write(Level::warn, "recordings", "Recovered interrupted history; original files were preserved");
}

// On a task of its own, because a drive that is asleep or out of reach must not hold up the first checks.
void Engine::removeAbandonedWork(std::stop_token stop) const {
    std::set<platform::Path> visited;
    for (const state::Recording& entry : store_.Data().Recordings) {
        if (stop.stop_requested()) return;
        // Recordings often share a folder. insert tells whether it is new, so 50 files in one
        // folder lead to one call.
        if (visited.insert(entry.Path.parent()).second) recording::RemoveAbandonedWork(entry.Path.parent());
    }
}

}  // namespace reelwatch::monitor
