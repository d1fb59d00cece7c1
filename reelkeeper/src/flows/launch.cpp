/*
 * Plans where a recording is written and starts it. The launch first marks the task and claims the
 * files, then enters the operation with the lifecycle, checks the recovery's deadline and spawns
 * FFmpeg with the exit handler as its callback. The segment runtime comes last, and its failure is
 * only logged. So an error from the launch means that the spawn failed or was not reached.
 */
#include "flows/launch.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "automation/schedule.h"
#include "flows/exit_handler.h"
#include "platform/file.h"
#include "store/rooms.h"
#include "store/segment_store.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

using platform::File;
using platform::Path;

/// FFmpeg overwrites whatever it finds, so we create its files first, and only under names that are free.
Result<void> claim_files(const Capture& capture) {
    // A segmented recording also needs its manifest and the folder for it. Mode create_new fails
    // on an existing file, which ends the launch before FFmpeg could overwrite it.
    if (capture.plan) {
        const Path manifest = capture.plan->manifest_path;
        if (manifest.parent().empty()) return fail("分段清单目录无效");
        TRY(plainly(platform::create_folders(manifest.parent())));
        (void)platform::hide(manifest.parent());
        TRY(explain("无法创建分段清单: {}", File::open(manifest, File::Mode::create_new)));
    }
    TRY(explain("无法创建录制文件: {}", File::open(capture.output_path, File::Mode::create_new)));
    return {};
}

Result<RecordTask> prepare_task(Connection& db, Id task_id, const Capture& capture) {
    // A segmented recording has no single file, so its task gets no path; its parts are registered
    // as segments instead.
    TRY(set_task_status_and_file(db, task_id, TaskStatus::recording,
                                 capture.plan ? OptionalText() : capture.output_path.text()));
    if (capture.plan) TRY(save_segment_output(db, task_id, *capture.plan));
    TRY(claim_files(capture));
    if (capture.plan) {
        // Read back for its start time, which the first segment shares.
        TRY_ASSIGN(const RecordTask task, get_task(db, task_id));
        TRY(register_segment(db, task_id, 1, capture.output_path, task.start_time));
    }
    return get_task(db, task_id);
}

}  // namespace

Capture plan_capture(std::string stream_url, const Path& folder, const std::string& stem, const AppSettings& settings) {
    if (!settings.segment_recording_enabled) return {std::move(stream_url), folder / (stem + ".flv")};
    // A setting of 0 counts as one minute, so 0 gives parts of 60 seconds and 30 gives 1800. The
    // 64-bit type keeps the multiplication by 60 from overflowing.
    const std::uint64_t minutes = std::max<std::uint32_t>(settings.segment_duration_minutes, 1);
    const SegmentOutput plan = make_segment_output(folder, stem, minutes * 60);
    return {std::move(stream_url), segment_path(plan, 1), plan};
}

Result<RecordTask> launch_recording_process(AppState& app, Connection& db, const Launch& launch, LiveRoom& room) {
    TRY_ASSIGN(RecordTask task, prepare_task(db, launch.task_id, launch.capture));
    clear_auto_retry(room);
    TRY_ASSIGN(room, save_room_auto_state(db, room));

    RecordingContext context{.task_id = task.id, .room_id = room.id};
    // Fails while the program is exiting, so nothing is started then. Copies of the context carry
    // the guard into the exit callback and the segment task, and quitting waits until the last
    // copy is gone.
    TRY_ASSIGN(context.guard, app.lifecycle.begin_operation());
    if (launch.capture.plan) context.segments = std::make_shared<SegmentRuntime>(app, task.id, *launch.capture.plan);

    Recorder::Recording recording{task.id, room.id, launch.capture};
    if (launch.recovery) {
        // Checked after the store and file work, which uses up time too. The deadline also goes to
        // the recorder with the recording.
        if (!recovery_still_open(*launch.recovery, app.clock.now())) return fail("{}", recovery_out_of_time);
        recording.start_before = launch.recovery->deadline;
    }
    // The context is copied, because this function has returned long before the process ends. Its
    // segments must be set before this point, or the handler's copy would lack them.
    TRY(app.recorder.spawn_recording_process(recording, launch.settings, [&app, context](ProcessOutcome outcome) {
        return on_recording_process_exit(app, context, std::move(outcome));
    }));
    if (context.segments) {
        const auto spawned =
            app.tasks.spawn([context](std::stop_token) { context.segments->run_segment_runtime(context.guard); });
        // Reported here, with its task and room: the recording does not fail for it, so its end will not tell.
        if (!spawned) {
            // The exit handler will still call finish() on this runtime, so the runtime must learn
            // that its task never ran.
            context.segments->end_unstarted();
            app.logs->log_event(LogLevel::warning, "segment_runtime_start_failed",
                                {.task_id = task.id, .room_id = room.id},
                                {{"error", fmt::format("无法启动分段任务: {}", spawned.error().message)}});
        }
    }
    return task;
}

}  // namespace reelkeeper
