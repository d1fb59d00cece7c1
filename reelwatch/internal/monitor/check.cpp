// One live check of the engine, and the recording that it may start.

#include <algorithm>

#include "monitor/engine.h"
#include "monitor/history.h"
#include "monitor/item.h"

namespace reelwatch::monitor {
namespace {

using logging::Level;
using std::chrono::seconds;

// A lower bound, not a fixed wait: checkFailed takes the longer of this and the entry's interval,
// so 60 seconds becomes 300 while 900 stays 900.
constexpr seconds rateLimitPause(300);
constexpr seconds startRetryPause(15);

// Reads the list afresh on each call and returns a copy, so a second call shows edits made in
// between. An empty result means that the streamer has been removed.
std::optional<state::Streamer> storedStreamer(const state::Store& store, const std::string& id) {
    const auto streamers = store.Streamers();
    const auto found = std::ranges::find(streamers, id, &state::Streamer::ID);
    return found == streamers.end() ? std::nullopt : std::optional(*found);
}

}  // namespace

// Holds the items lock before and after the request but not during it, so that a slow network does
// not block the commands. What was read before the request must therefore be compared again
// afterwards.
void Engine::check(item& entry) {
    auto before = items_.lock();
    if (!entry.polled()) return;
    const std::string id = entry.id();
    const network::Config proxy = store_.Config().Proxy;
    // The status is overwritten here, yet foundOffline must know whether the entry was already
    // reconnecting.
    const Status previous = std::exchange(entry.row.Status, Status::checking);
    before.unlock();

    const tiktok::Lookup answer = client_.Check(tasks_.token(), id);
    if (closing()) return;

    auto items = items_.lock();
    const state::Config config = store_.Config();
    const auto streamer = storedStreamer(store_, id);
    // A pause of recording alone is not among these conditions: the answer still holds then, and
    // further down it is shown as live without starting a recording.
    if (!streamer || streamer->Paused || !config.PollingEnabled || config.Proxy != proxy) {
        entry.row.Status = Status::waiting;  // The user has changed something meanwhile, so the answer is stale.
        return;
    }

    entry.row.Streamer = *streamer;
    entry.row.LastCheck = clock_.wall();
    // Set before the outcome is known, so that the returns below leave a next check; the helpers
    // move or clear it where they need another time.
    entry.checkIn(entry.interval(config));
    rememberProfile(entry, answer.Stream);
    // A failed check that still saw the stream live is proof. One that did not says nothing, so
    // the earlier value stays with its older time.
    if (!answer.Err || answer.Stream.Live) {
        entry.row.Live = answer.Stream.Live;
        entry.row.LiveCheckedAt = entry.row.LastCheck;
    }
    if (answer.Err) return checkFailed(entry, answer, config);

    // A recording problem that needs the user stays visible through good checks until a recording
    // starts and clears it.
    entry.row.Error = entry.recordingIssue;
    entry.retryAfter.reset();
    if (!answer.Stream.Live) return foundOffline(entry, previous, config);
    entry.recoveryUntil.reset();
    if (streamer->RecordingPaused) return entry.settle(Status::live);
    startRecording(std::move(items), entry, answer.Stream, config);
}

void Engine::rememberProfile(item& entry, const tiktok::Stream& stream) {
    const auto update = [&](state::Streamer& streamer) {
        if (!stream.Name.empty()) streamer.Name = stream.Name;
        if (!stream.Avatar.empty()) streamer.Avatar = stream.Avatar;
    };
    const state::Streamer stored = entry.row.Streamer;
    update(entry.row.Streamer);
    if (entry.row.Streamer == stored) return;  // Most checks tell nothing new, and a save rewrites the whole history.
    // Applies the same change to the stored record instead of writing the row back, so its other
    // fields keep their stored values.
    persist(store_, log_, [&](state::Data& data) {
        for (state::Streamer& streamer : data.Streamers) {
            if (streamer.ID == entry.id()) update(streamer);
        }
    });
}

void Engine::checkFailed(item& entry, const tiktok::Lookup& answer, const state::Config& config) {
    entry.recoveryUntil.reset();
    entry.row.Status = answer.Stream.Live ? Status::accessNeeded : Status::needsAttention;
    if (answer.Err->Is(tiktok::ErrRateLimited)) {
        entry.checkIn(std::max(entry.interval(config), rateLimitPause));
        entry.retryAfter = entry.due;
    }
    const std::string reason = fault::Reason(answer.Err);
    // The same reason twice in a row is logged once.
    if (std::exchange(entry.row.Error, reason) == reason) return;
    log_.WriteError(Level::warn, entry.id(),
                    "Could not complete the TikTok stream check: " + reason + ". " + entry.nextCheckMessage(config),
                    answer.Err);
}

void Engine::foundOffline(item& entry, Status previous, const state::Config& config) {
    const auto tell = [&](const char* news) {
        log_.Write(Level::info, entry.id(), news + entry.nextCheckMessage(config));
    };
    const platform::Instant now = clock_.now();
    // An empty recoveryUntil compares as less than any time, so without a window this is false.
    if (entry.recoveryUntil > now && entry.mayRecord()) {
        entry.row.Status = Status::reconnecting;
        // The check falls no later than the end of the window, where the strict comparison above
        // fails and the entry becomes offline.
        entry.checkAt(std::min(*entry.recoveryUntil, now + reconnectInterval));
        if (previous != Status::reconnecting) tell("Stream temporarily unavailable. ");
        return;
    }
    entry.recoveryUntil.reset();
    entry.settle(Status::offline);
    if (previous == Status::reconnecting) {
        tell("The stream did not resume during the recovery window; returning to the configured polling interval. ");
    }
}

void Engine::startRecording(lockedItems items, item& entry, const tiktok::Stream& stream, const state::Config& config) {
    entry.row.Status = Status::starting;
    const state::Streamer streamer = entry.row.Streamer;
    // Set before the lock is released, so that a stop can reach the connection while it is still
    // being made.
    const std::stop_token stop = entry.recordCancel.emplace({tasks_.token()}).token();
    items.unlock();

    auto handle = recording::Handle::Start(stop, streamer, stream, config, clock_, [this] { wakeUp(); });

    const auto again = items_.lock();
    if (!handle) return startFailed(entry, handle.error(), config);
    entry.handle = *std::move(handle);
    // Keeps the settings that the recording began with; completion decides on conversion from
    // these, not from later ones.
    entry.config = config;
    started(entry, streamer);
}

void Engine::startFailed(item& entry, const fault::Error& error, const state::Config& config) {
    // Read before the reset destroys the source. A cancelled start is not shown as an error: the
    // entry waits and is checked again at once.
    const bool cancelled = entry.recordCancel->token().stop_requested();
    entry.recordCancel.reset();
    if (cancelled) {
        entry.settle(Status::waiting);
        entry.checkIn({});
        return;
    }
    entry.row.Status = Status::needsAttention;
    entry.row.Error = "Could not start recording: " + fault::Reason(error);
    if (fault::RequiresAction(error)) entry.recordingIssue = entry.row.Error;
    // A request delay of 5 seconds gives a wait of 15, while one of 40 stays 40.
    entry.checkIn(std::max(seconds(config.RequestDelaySeconds), startRetryPause));
    log_.WriteError(levelOf(error), entry.id(), entry.row.Error + ". " + entry.nextCheckMessage(config), error);
}

void Engine::started(item& entry, const state::Streamer& streamer) {
    const recording::Handle& capture = *entry.handle;
    entry.row.Status = Status::recording;
    entry.row.Error.clear();
    entry.recordingIssue.clear();
    entry.row.StartedAt = entry.row.Streamer.LastRecordedAt = capture.Started();
    entry.row.Path = capture.File();
    entry.unschedule();

    persist(store_, log_, [&](state::Data& data) {
        for (state::Streamer& stored : data.Streamers) {
            if (stored.ID != streamer.ID) continue;
            stored.LastRecordedAt = capture.Started();
            if (entry.config.AutoPromote) stored.LowPriority = false;
        }
        // closeEntries later finds this entry by its path to fill in the end and the size.
        data.Recordings.push_back(openEntry(streamer, capture.File(), capture.Started()));
    });
    log_.Write(Level::info, streamer.ID, "Raw FLV recording started");

    // The user may have changed their mind while the connection was being made.
    const auto current = storedStreamer(store_, streamer.ID);
    if (!current || current->Paused || current->RecordingPaused || entry.recordCancel->token().stop_requested()) {
        return entry.stop();
    }
    events_.Offer({streamer.DisplayName(), streamer.ID, capture.File()});
}

}  // namespace reelwatch::monitor
