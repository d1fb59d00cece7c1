#pragma once

#include <optional>
#include <stop_token>

#include "flows/app_state.h"
#include "store/manifest.h"

namespace reelkeeper {

/// Keeps a segmented recording's rows in step with the files while FFmpeg writes, and has finished parts converted.
class SegmentRuntime {
public:
    SegmentRuntime(AppState& app, Id task_id, SegmentOutput plan)
        : app_(app), task_id_(task_id), plan_(std::move(plan)) {}

    /// The body of its task: a pass every half second, until `finish`. The conversions share `guard`.
    void run_segment_runtime(const OperationGuard& guard);

    /// Waits for one last pass, and returns its result. Call it under no lock.
    [[nodiscard]] Result<void> finish();
    /// For a runtime whose task could not start: `finish` succeeds at once. FFmpeg records on, and finalising lists and
    /// converts its parts, so the recording ends as it would have. Whoever found the task unstarted reports it.
    void end_unstarted() { result_.set(Result<void>()); }

private:
    [[nodiscard]] Result<void> pass(const OperationGuard& guard, bool thorough);
    [[nodiscard]] bool has_news() const;
    [[nodiscard]] Result<void> synchronize(const OperationGuard& guard);

    AppState& app_;
    const Id task_id_;
    const SegmentOutput plan_;
    std::stop_source end_;
    platform::Watch<std::optional<Result<void>>> result_;

    ManifestCursor cursor_;
    Manifest manifest_;
    std::string last_emitted_;
    std::uint32_t last_index_ = 0;
    bool has_unconverted_ = false;
};

}  // namespace reelkeeper
