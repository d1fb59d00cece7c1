/*
 * Works out a job's percentages from the media time that its reports carry. `update` calls `enter`
 * only when the phase changes; that closes the books on the last pass before the new report is
 * counted.
 */
#include "monitor/tracker.h"

#include <algorithm>

namespace reelwatch::monitor {
namespace {

using recording::Phase;

bool mediaPass(Phase phase) {
    return phase == Phase::creating || phase == Phase::encoding || phase == Phase::repairing ||
           phase == Phase::verifying || phase == Phase::applyingOptions;
}

/// A job never shows 100: it ends instead.
int conversionPercent(std::chrono::duration<double> done, std::chrono::duration<double> total) {
    return total.count() > 0 ? static_cast<int>(std::clamp(100 * done / total, 0.0, 99.0)) : -1;
}

}  // namespace

void conversionProgress::enter(Phase phase) {
    if (mediaPass(phase_)) {
        completed_ += mediaTime_;
        // These read what the last pass wrote, whose true length is now known.
        const bool readsOutput = phase == Phase::verifying || phase == Phase::applyingOptions;
        if (readsOutput && mediaTime_.count() > 0) duration_ = mediaTime_;
    }
    if (phase == Phase::preparingRecovery || phase == Phase::preparingRepair) {
        // Counts the passes already begun plus those to come: if a copy gives way in pass 1, the
        // total becomes 3, or 4 with custom options.
        passes_ = pass_ + (phase == Phase::preparingRecovery && custom_ ? 3 : 2);
        if (sourceDuration_.count() > 0) duration_ = sourceDuration_;
    }
    if (mediaPass(phase)) ++pass_;
    phase_ = phase;
    mediaTime_ = {};
}

void conversionProgress::update(const recording::Progress& report, ProcessingState& state) {
    if (report.Phase != phase_) enter(report.Phase);
    const bool inPass = mediaPass(phase_);
    if (inPass) mediaTime_ = std::max<span>(mediaTime_, report.MediaTime);
    const int unfinished = std::max(passes_ - pass_, 0) + (inPass ? 1 : 0);

    state.Progress = report;
    state.Pass = pass_;
    state.Passes = passes_;
    state.Percent = inPass ? conversionPercent(mediaTime_, duration_) : -1;
    // With a 100s source and two passes, 50s into the first gives 50 of 200, so 25. At 50s into
    // the second it is 150 of 200, so 75.
    state.Overall =
        duration_.count() > 0 ? conversionPercent(completed_ + mediaTime_, completed_ + duration_ * unfinished) : -1;
    if (phase_ == Phase::saving || phase_ == Phase::finishing) state.Overall = 99;
}

}  // namespace reelwatch::monitor
