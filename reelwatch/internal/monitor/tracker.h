#pragma once

#include "monitor/snapshot.h"
#include "platform/time.h"
#include "recording/progress.h"

namespace reelwatch::monitor {

/// Turns a job's progress reports into passes and percentages. The number of passes grows when a stream copy gives way
/// to a re-encode.
class conversionProgress {
public:
    /// `sourceDuration` is zero if unknown; `custom` tells that there are custom output options.
    conversionProgress(platform::Duration sourceDuration, bool custom)
        : sourceDuration_(sourceDuration), duration_(sourceDuration), custom_(custom) {}

    /// Stores `report` in `state`, with the figures that follow from it.
    void update(const recording::Progress& report, ProcessingState& state);

private:
    using span = std::chrono::duration<double>;

    void enter(recording::Phase phase);

    span sourceDuration_;
    span duration_;     ///< What the current pass is expected to cover.
    span completed_{};  ///< What the earlier passes covered.
    span mediaTime_{};
    recording::Phase phase_ = recording::Phase::none;
    int pass_ = 0;
    int passes_ = 2;
    bool custom_;
};

}  // namespace reelwatch::monitor
