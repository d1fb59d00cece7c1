/*
 * Saves changes of the recording history and makes new entries for it.
 */
#include "monitor/history.h"

#include <fmt/format.h>

namespace reelwatch::monitor {

void persist(state::Store& store, logging::Log& log, const std::function<void(state::Data&)>& change) {
    const auto saved = store.Update([&](state::Data& data) {
        change(data);
        // The callback always succeeds, so an error can come only from the store's own update.
        return fault::Result<void>();
    });
    if (saved) return;
    log.WriteError(
        logging::Level::error, "storage",
        "Could not save streamer and recording history: " + fault::Reason(saved.error()) +
            ". Recent changes may not survive an app restart. Check available disk space and folder permissions.",
        saved.error());
}

state::Recording openEntry(const state::Streamer& streamer, const platform::Path& path, platform::Time started) {
    // The tick count of the start tells one streamer's entries apart; two with the same start time
    // would share an ID.
    return {.ID = fmt::format("{}-{}", started.time_since_epoch().count(), streamer.ID),
            .StreamerID = streamer.ID,
            .Name = streamer.DisplayName(),
            .Path = path,
            .StartedAt = started};
}

}  // namespace reelwatch::monitor
