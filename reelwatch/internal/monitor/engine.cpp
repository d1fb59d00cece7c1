/*
 * Runs the monitor's polling loop, and the start and shutdown around it. Each round first brings
 * the items in line with the store's streamers, stopping or completing captures on the way, then
 * checks the one streamer that has been due longest, or rests if none is. `next` hands out a bare
 * pointer that `check` receives after the lock is gone. Once a stop is requested, the loop's last
 * act is to wait for the running captures and complete them.
 */
#include "monitor/engine.h"

#include <set>

#include "monitor/conversions.h"
#include "monitor/item.h"

namespace reelwatch::monitor {
namespace {

constexpr std::chrono::milliseconds tick(500);

}  // namespace

// Members are initialised in the order of their declaration, so `clock_` and `client_` read
// `services` before `conversions_` moves it away. Keep `conversions_` declared after them.
Engine::Engine(state::Store& store, logging::Log& log, Services services)
    : store_(store),
      log_(log),
      clock_(*services.clock),
      client_(clock_, services.endpoints),
      conversions_(std::make_unique<conversionQueue>(store, log, std::move(services))) {
    recoverHistory();
    configure(store_.Config());
    wakeUp();
}

fault::Result<void> Engine::Start() {
    auto started = tasks_.spawn([this](std::stop_token stop) { run(std::move(stop)); });
    if (started) started = tasks_.spawn([this](std::stop_token stop) { removeAbandonedWork(std::move(stop)); });
    if (!started) return std::unexpected(fault::Annotate("could not start monitoring: ", started.error()));
    return {};
}

Engine::~Engine() {
    Close();
}

void Engine::Close() {
    auto items = items_.lock();
    conversions_->requestStop();
    tasks_.request_stop();
    // The loop takes this lock again in `finishCaptures`, so holding it across the joins would
    // block both sides for good.
    items.unlock();

    tasks_.join();
    conversions_->join();
    client_.CloseIdleConnections();
}

void Engine::configure(const state::Config& config) {
    client_.Configure(config.Cookie, std::chrono::seconds(config.RequestDelaySeconds));
    (void)client_.ConfigureProxy(config.Proxy);  // The store holds only valid settings.
}

// Checks run back to back; it is the client that spaces the requests.
void Engine::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        // Cleared before the state is read: a wake-up that arrives during the round stays set and
        // cuts the next wait short. Clearing it later could lose one.
        wake_.set(false);
        reconcile();
        if (item* due = next()) {
            check(*due);
        } else {
            const platform::Deadline pause(clock_, tick, stop);
            wake_.wait(pause.token(), std::identity());
        }
    }
    finishCaptures();
}

void Engine::reconcile() {
    const auto items = items_.lock();
    const platform::Instant now = clock_.now();
    std::set<std::string> present;
    for (state::Streamer& streamer : store_.Streamers()) {
        present.insert(streamer.ID);
        std::unique_ptr<item>& entry = (*items)[streamer.ID];
        if (!entry) {
            entry = std::make_unique<item>(clock_);
            entry->checkAt(now);
        }
        // The store's copy replaces the row's in every round, so a change made only to the row
        // would not last.
        entry->row.Streamer = std::move(streamer);
        follow(*entry);
    }

    // A removed streamer stays until its capture has ended.
    for (const auto& [id, entry] : *items) {
        if (present.contains(id)) continue;
        entry->stop();
        if (entry->handle && entry->handle->Done()) completed(*entry);
    }
    std::erase_if(*items, [&](const auto& known) { return !present.contains(known.first) && !known.second->handle; });
}

void Engine::follow(item& entry) {
    // Clips come first, so that a capture that has ended is collected from once more before
    // `completed` deals with it.
    if (entry.handle) collectClips(entry);
    if (entry.handle && entry.handle->Done()) completed(entry);
    if (!entry.mayRecord()) entry.stop();

    if (entry.row.Streamer.Paused) {
        if (!entry.handle) entry.row.Status = Status::monitoringPaused;
        entry.unschedule();
    } else if (entry.row.Status == Status::monitoringPaused) {
        entry.row.Status = Status::waiting;
        entry.checkIn({});
    }
}

item* Engine::next() {
    if (closing() || !store_.Config().PollingEnabled) return nullptr;
    const auto items = items_.lock();
    const platform::Instant now = clock_.now();
    item* earliest = nullptr;
    for (const auto& [id, entry] : *items) {
        // An empty `due` compares less than any instant, so a polled item without one counts as
        // due at once. Of two equally due, the lower id wins.
        if (entry->polled() && entry->due <= now && (!earliest || entry->due < earliest->due)) earliest = entry.get();
    }
    return earliest;
}

void Engine::finishCaptures() {
    std::vector<item*> capturing;
    for (const auto items = items_.lock(); const auto& [id, entry] : *items) {
        if (entry->handle) capturing.push_back(entry.get());
    }
    // They all stop with the engine. Waiting without the lock keeps snapshots coming meanwhile.
    for (item* entry : capturing) (void)entry->handle->Result();
    const auto items = items_.lock();
    for (item* entry : capturing) completed(*entry);
}

}  // namespace reelwatch::monitor
