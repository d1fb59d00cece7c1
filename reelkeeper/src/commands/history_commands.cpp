/*
 * Lists, deletes and converts the tasks and segments of the recording history. A conversion goes
 * in three steps: a change in the database claims the row, the slow work runs without the database
 * lock, and the outcome is stored and announced. The row's status is what keeps other commands
 * away in between, so each path out of a conversion has to take care of it. Commands that change
 * something first obtain an `OperationGuard` and hold it until they return.
 */
#include <algorithm>

#include "commands/commands.h"
#include "flows/abandon.h"
#include "flows/conversion.h"
#include "flows/events.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

// Reads the task again, so that the event carries what the database now holds and not the caller's
// older copy.
Result<void> announce(AppState& app, Connection& db, Id task_id, StatusReason reason,
                      const OptionalText& message = {}) {
    TRY_ASSIGN(const RecordTask task, get_task(db, task_id));
    emit_recording_status(app, task, reason, message);
    return {};
}

/// The task is "finalizing" while it converts, which keeps everything else away from it. Returns it as it was before.
Result<RecordTask> begin_task_conversion(AppState& app, Id task_id) {
    // One lock covers the checks and the change of status, so two conversions of the same task
    // cannot both pass the checks.
    const auto db = app.database.lock();
    TRY_ASSIGN(RecordTask task, get_task(*db, task_id));
    if (task.is_running()) return fail("录制或转换尚未结束，请稍后再试");
    if (task.segment_output) return fail("请选择具体分段进行转换");
    if (!task.file_path.value_or("").ends_with(".flv")) return fail("找不到可转换的 FLV 文件");
    // The change goes into a copy, because the caller needs the old status to put back when the
    // conversion ends.
    RecordTask converting = task;
    converting.status = TaskStatus::finalizing;
    TRY(set_task_status(*db, task_id, converting.status));
    emit_recording_status(app, converting, StatusReason::conversion_started);
    return task;
}

// Gives the task its former status back whether or not the conversion worked; on success the row
// also takes the MP4's path and size. The closing event is sent in both cases, and a failed remux
// is left to the exit detail and the caller's result.
Result<void> finish_task_conversion(AppState& app, const RecordTask& before, const Result<Remuxed>& remuxed) {
    const auto db = app.database.lock();
    if (remuxed) {
        // The row is stored before `discard_flv` runs, so if storing fails this function has not
        // touched the FLV.
        TRY(close_task(*db, before.id, {before.status, remuxed->mp4.path, remuxed->mp4.size}));
        if (const auto kept = discard_flv(*remuxed))
            TRY(announce(app, *db, before.id, StatusReason::conversion_finished, kept));
    } else {
        TRY(set_task_status(*db, before.id, before.status));
        app.lifecycle.record_exit_detail(remuxed.error());
    }
    return announce(app, *db, before.id, StatusReason::conversion_finished);
}

Result<void> announce_segment(AppState& app, Id segment_id) {
    TRY_ASSIGN(const RecordSegment segment, get_segment(*app.database.lock(), segment_id));
    return emit_segments_changed(app, segment.task_id);
}

}  // namespace

Result<std::vector<RecordTask>> get_tasks(AppState& app) {
    return list_tasks(*app.database.lock());
}

Result<void> delete_task(AppState& app, Id task_id) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    const auto db = app.database.lock();
    TRY_ASSIGN(const RecordTask task, get_task(*db, task_id));
    // The row and the recorder are both asked, since a process may still be running for a task
    // whose status no longer says so.
    if (task.is_running() || app.recorder.is_process_running(task_id))
        return fail("该任务正在录制或结束处理中，请先停止录制");
    if (std::ranges::any_of(task.segments, &RecordSegment::is_converting))
        return fail("分段正在转换，请等待完成后再删除记录");
    return delete_task_rows(*db, task_id);
}

Result<void> delete_segment(AppState& app, Id segment_id) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    // The count of hidden rows doubles as the verdict: zero means the segment was refused.
    TRY_ASSIGN(const int hidden, hide_segment(*app.database.lock(), segment_id));
    if (hidden == 0) return fail("正在录制或转换，暂时不能删除记录");
    return announce_segment(app, segment_id);
}

Result<std::string> convert_to_mp4(AppState& app, Id task_id) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    TRY_ASSIGN(const RecordTask task, begin_task_conversion(app, task_id));
    const auto remuxed = convert_flv_file(app, *task.file_path);
    const auto stored = finish_task_conversion(app, task, remuxed);
    // The task would otherwise stay "finalizing", and `is_running` would go on blocking it.
    if (!stored) abandon_task_conversion(app, *app.database.lock(), task);
    // A storage failure is reported ahead of a remux failure if both occurred.
    TRY(stored);
    TRY(remuxed);
    return remuxed->mp4.path;
}

Result<std::string> convert_segment_to_mp4(AppState& app, Id segment_id) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    // Queuing is the claim here: of two calls for one segment, the one that gets false stops
    // before the job.
    TRY_ASSIGN(const bool queued, queue_segment_conversion(*app.database.lock(), segment_id));
    if (!queued) return fail("该分段正在录制、转换中，或没有可转换的 FLV 文件");
    (void)announce_segment(app, segment_id);  // Whatever fails, a queued segment needs its job.
    const auto path = convert_segment_job(app, segment_id);
    if (!path) app.lifecycle.record_exit_detail(path.error());
    return path;
}

}  // namespace reelkeeper
