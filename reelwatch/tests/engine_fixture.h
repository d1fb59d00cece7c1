#pragma once

#include <algorithm>

#include "monitor/engine.h"
#include "support.h"

namespace reelwatch {

/// A whole engine against the stand-in service. Conversions are off unless a test asks for them.
class EngineTest : public OnlineTest {
protected:
    EngineTest() {
        config.RecordingPath = (scratch / "videos").text();
        config.PostProcess = false;
    }

    /// Starts the engine with `config` and `services`, following these streamers.
    void start(const std::vector<std::string>& ids = {"alice"}) {
        must(store->SaveConfig(config));
        engine.emplace(*store, *log, services);
        must(engine->Start());
        for (const std::string& id : ids) must(engine->Add(id, ""));
    }

    /// Lets time pass until `condition` holds, but only while the engine waits, so never during a request.
    [[nodiscard]] bool passUntil(const std::function<bool()>& condition) {
        return eventually([&] {
            const bool waiting = clock.has_waiter(1ns, 2s);
            if (condition()) return true;
            if (waiting) clock.advance(500ms);
            return false;
        });
    }

    /// Two rows that one check compares come from one snapshot, or the engine may have moved on between them.
    [[nodiscard]] static monitor::Row rowIn(const monitor::Snapshot& snapshot, const std::string& id) {
        const auto found = std::ranges::find(snapshot.Rows, id, [](const monitor::Row& of) { return of.Streamer.ID; });
        return found == snapshot.Rows.end() ? monitor::Row() : *found;
    }

    [[nodiscard]] monitor::Row row(const std::string& id = "alice") const {
        return rowIn(*engine->SnapshotIfChanged(), id);
    }

    [[nodiscard]] std::function<bool()> shows(monitor::Status status, const std::string& id = "alice") const {
        return [=, this] { return row(id).Status == status; };
    }

    [[nodiscard]] std::vector<state::Recording> history() const { return store->Data().Recordings; }

    /// The entries whose message holds `text`.
    [[nodiscard]] std::vector<logging::Entry> lines(std::string_view text) const {
        auto entries = log->EntriesSince(0).Entries;
        std::erase_if(entries, [&](const logging::Entry& entry) { return !entry.Message.contains(text); });
        return entries;
    }

    [[nodiscard]] std::function<bool()> logged(const std::string& text) const {
        return [=, this] { return !lines(text).empty(); };
    }

    /// Whether the first recording has come to this size.
    [[nodiscard]] std::function<bool()> saved(std::size_t size) const {
        return [=, this] {
            const std::vector<state::Recording> entries = history();
            return !entries.empty() && contentsOf(entries[0].Path).size() == size;
        };
    }

    const Path home = scratch / "home";
    std::unique_ptr<state::Store> store = must(state::Store::Open(home));
    std::unique_ptr<logging::Log> log = must(logging::Log::Open(home, clock));
    state::Config config = state::Defaults();
    monitor::Services services{.clock = &clock};
    std::optional<monitor::Engine> engine;
};

}  // namespace reelwatch
