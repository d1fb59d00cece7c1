/*
 * Follows a segmented recording while it is being written: each pass reads what is new in the
 * manifest, and if there is something to do, brings the stored segments up to date, queues
 * finished parts for conversion and announces changes. `finish` ends the loop and waits for the
 * result of a last, thorough pass.
 */
#include "flows/segment_runtime.h"

#include <algorithm>

#include "flows/conversion.h"
#include "flows/events.h"
#include "store/json.h"
#include "store/tasks.h"

namespace reelkeeper {

using namespace std::chrono_literals;

void SegmentRuntime::run_segment_runtime(const OperationGuard& guard) {
    // A pass after a failed one is thorough again. The failed pass has already moved the cursor,
    // so a plain one might see nothing new and never retry.
    Result<void> result = pass(guard, true);
    while (app_.clock.sleep_for(500ms, end_.get_token())) result = pass(guard, !result);
    result_.set(pass(guard, true));
}

Result<void> SegmentRuntime::finish() {
    end_.request_stop();
    return **result_.wait({}, [](const auto& result) { return result.has_value(); });
}

Result<void> SegmentRuntime::pass(const OperationGuard& guard, bool thorough) {
    TRY_ASSIGN(const Manifest entries, read_manifest_increment(cursor_, plan_));
    manifest_.insert(manifest_.end(), entries.begin(), entries.end());
    // Nearly every pass finds nothing. Those must not list a folder of thousands of files, nor queue for the database.
    return thorough || !entries.empty() || has_news() ? synchronize(guard) : Result<void>();
}

bool SegmentRuntime::has_news() const {
    // Once part 4 is the last one known, a file for part 5 is news. So is automatic conversion
    // being switched on while parts still await it.
    return next_part_exists(plan_, last_index_) || (has_unconverted_ && load_settings().auto_convert_mp4);
}

Result<void> SegmentRuntime::synchronize(const OperationGuard& guard) {
    ConversionBatch batch(app_, guard);
    const auto db = app_.database.lock();
    TRY(sync_segments_from_manifest(*db, task_id_, plan_, manifest_));
    TRY(batch.queue_completed(*db, task_id_));

    TRY_ASSIGN(const RecordTask task, get_task(*db, task_id_));
    last_index_ = task.segments.empty() ? 0 : task.segments.back().segment_index;
    has_unconverted_ = std::ranges::any_of(task.segments, &RecordSegment::awaits_conversion);
    // Comparing with the JSON sent last keeps passes that changed nothing from raising events.
    if (std::string json = json_text(task); json != last_emitted_) {
        emit_segments_changed(app_, task);
        last_emitted_ = std::move(json);
    }
    return {};
}

}  // namespace reelkeeper
