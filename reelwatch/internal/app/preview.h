#pragma once

#include "monitor/snapshot.h"

namespace reelwatch::app {

/// Made-up streamers, to show the design without an engine.
[[nodiscard]] monitor::Snapshot seedPreview(platform::Time now);

}  // namespace reelwatch::app
