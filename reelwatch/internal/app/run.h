#pragma once

#include "fault/error.h"
#include "platform/path.h"

namespace reelwatch::app {

/// The name on the program's windows.
inline constexpr char Title[] = "Brightfold · Reelwatch";

/// Runs the program until the user quits and every recording is safely ended. If it is running already, only brings
/// that window to the front.
[[nodiscard]] fault::Result<void> Run(const platform::Path& folder, bool preview);

}  // namespace reelwatch::app
