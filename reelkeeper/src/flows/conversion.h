#pragma once

#include <vector>

#include "flows/app_state.h"
#include "recorder/remux.h"

// FLV to MP4, one file at a time. Whatever converts waits for its turn, so call it under no lock.

namespace reelkeeper {

/// The caller stores the result, and then calls `discard_flv`.
[[nodiscard]] Result<Remuxed> convert_flv_file(AppState& app, const platform::Path& flv);

/// Converts a queued segment and stores the outcome in its row. Returns the MP4's path.
[[nodiscard]] Result<std::string> convert_segment_job(AppState& app, Id segment_id);

/// Segments that have been queued. Each gets its job when this goes out of scope, on whatever path: one that stayed
/// queued would block its room. Declare it before taking the database lock.
class ConversionBatch {
public:
    /// The jobs join the queue that one task serves, each with a share of `guard`. Without a guard they run in the
    /// destructor, one after another.
    ConversionBatch(AppState& app, OperationGuard guard) : app_(app), guard_(std::move(guard)) {}
    ConversionBatch(const ConversionBatch&) = delete;
    ConversionBatch& operator=(const ConversionBatch&) = delete;
    ~ConversionBatch();

    /// Queues the task's completed segments that have not been tried yet, if the user wants MP4 files.
    [[nodiscard]] Result<void> queue_completed(Connection& db, Id task_id);

private:
    AppState& app_;
    OperationGuard guard_;
    std::vector<Id> segment_ids_;
};

}  // namespace reelkeeper
