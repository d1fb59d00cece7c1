/*
 * Brings the database back to a state without running work: unfinished conversions are marked as
 * failed, then each running task is closed from what its files and rows show. The first database
 * error ends the pass.
 */
#include "store/repair.h"

#include "store/segment_store.h"
#include "store/tasks.h"

namespace reelkeeper {

Result<void> repair_task(Connection& db, Id task_id, platform::Time now) {
    TRY_ASSIGN(const RecordTask task, get_task(db, task_id));
    if (const auto& plan = task.segment_output) {
        // The manifest's parts must enter the rows before the open ones are closed and the size is
        // taken, or they would be missed.
        if (scan_segment_dir(*plan))
            TRY(sync_segments_from_manifest(db, task_id, *plan, read_manifest_rows(*plan).value_or(Manifest())));
        TRY(finish_open_segments(db, task_id, TaskStatus::interrupted, {}, now));
    }
    TRY_ASSIGN(const std::int64_t size, recorded_size(db, task));
    TRY(close_task(db, task_id,
                   {.status = size > 0 ? TaskStatus::interrupted : TaskStatus::failed, .file_size = size}));
    return {};
}

Result<void> repair_interrupted_work(Connection& db, platform::Time now) {
    TRY(
        db.execute("UPDATE record_segments SET conversion_state = 'failed', "
                   "conversion_error = '上次转换未正常完成，已保留文件，可重试转换' "
                   "WHERE conversion_state IN ('queued', 'converting')"));
    TRY_ASSIGN(const auto running, list_running_tasks(db));
    for (const Id task_id : running) TRY(repair_task(db, task_id, now));
    return {};
}

}  // namespace reelkeeper
