#pragma once

#include <functional>

#include "logging/log.h"
#include "state/store.h"

namespace reelwatch::monitor {

/// Saves a change of the data. A failure is only logged: recording matters more than its history.
void persist(state::Store& store, logging::Log& log, const std::function<void(state::Data&)>& change);

/// The history entry of a recording or a clip that has just begun.
[[nodiscard]] state::Recording openEntry(const state::Streamer& streamer, const platform::Path& path,
                                         platform::Time started);

[[nodiscard]] inline logging::Level levelOf(const fault::MaybeError& failure) {
    return fault::RequiresAction(failure) ? logging::Level::error : logging::Level::warn;
}

}  // namespace reelwatch::monitor
