/*
 * Starts one recording as a single step under the operation lock and the database lock, so that
 * what was checked still holds when the process is launched. `Starter` first decides whether the
 * start is allowed, then stores a task, plans its files, launches the process and announces it. If
 * the launch fails, the stored task is closed as failed and the caller gets the reason. Manual
 * starts, automatic starts and restarts by a recovery share this path and differ in their checks
 * and events.
 */
#include "flows/start.h"

#include "automation/schedule.h"
#include "douyin/proxy.h"
#include "douyin/reply.h"
#include "flows/abandon.h"
#include "flows/events.h"
#include "flows/launch.h"
#include "flows/recovery_runtime.h"
#include "store/files.h"
#include "store/json.h"
#include "store/names.h"
#include "store/rooms.h"
#include "store/segment_store.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

using Kind = StartError::Kind;

std::unexpected<StartError> not_armed() {
    return std::unexpected(StartError("自动录制设置已变化或监控已结束", Kind::not_armed));
}

std::unexpected<StartError> busy() {
    return std::unexpected(StartError("该直播间已经在录制或结束处理中", Kind::busy));
}

/// One start, from beginning to end under both locks.
class Starter {
public:
    Starter(AppState& app, const StartRequest& request)
        : app_(app), request_(request), operation_(app.operation_lock), db_(app.database.lock()) {}

    std::expected<RecordTask, StartError> run() {
        TRY(admit());
        // The folder comes before the task, so that a folder that can't be prepared leaves no task
        // behind.
        TRY_ASSIGN(const platform::Path folder, prepare_recording_dir(settings_, *db_, room_));
        TRY_ASSIGN(const Id task_id, insert_task(*db_, room_.id, request_.trigger));
        if (request_.recovery) TRY(link_recovery_task(*db_, task_id, request_.recovery->from_task_id));

        // The file name is built with the task's id, so the task has to be stored before the
        // capture can be planned.
        const std::string stem = recording_file_stem(room_, app_.clock.wall(), task_id);
        const Capture capture = plan_capture(request_.stream_url, folder, stem, settings_);
        log_request(task_id, capture);

        auto task = launch_recording_process(app_, *db_, {task_id, capture, settings_, request_.recovery}, room_);
        if (!task) return close_failed(task_id, task.error());
        announce(*task);
        return *std::move(task);
    }

private:
    std::expected<void, StartError> admit() {
        if (app_.lifecycle.is_exiting()) return not_armed();
        const auto& recovery = request_.recovery;
        // A restart needs its recovery to be open and still the room's current one, and the
        // setting to be on. Switching recovery off during a wait therefore prevents the restart.
        if (recovery && !(recovery_still_open(*recovery, app_.clock.now()) &&
                          app_.recoveries.is_recovery_current(*recovery) && settings_.recording_recovery_enabled))
            return not_armed();
        // A recovery occupies its room even while it only waits and no process runs, so other
        // starts are refused until it is over or cancelled.
        if (!recovery && app_.recoveries.has_active_recovery(request_.room_id)) return busy();

        // A restart does not wait for the task that it continues to be finalised, and no start waits for conversions.
        TRY_ASSIGN(const bool is_busy, recovery ? room_has_recording_task(*db_, request_.room_id)
                                                : room_has_running_task(*db_, request_.room_id));
        if (is_busy) return busy();

        TRY_ASSIGN(room_, get_room(*db_, request_.room_id));
        // Only automatic starts compare revisions. The room may have been changed between being
        // picked for the check and now; a manual start is wanted regardless of that.
        if (!recovery && request_.trigger == Trigger::automatic &&
            !auto_record_still_armed(request_.expected_auto_revision, room_, app_.clock.wall()))
            return not_armed();
        // Called for its error alone: an unusable proxy setting is refused here, before a task
        // exists.
        TRY(ffmpeg_proxy(settings_.proxy));
        // Through a proxy FFmpeg fetches only HTTP, and the settings may have changed since the room was asked about.
        if (!is_stream_address(request_.stream_url, stream_route(settings_.proxy)))
            return std::unexpected(StartError("直播流地址为空，稍后重新检查", Kind::empty_stream_url));
        return {};
    }

    void log_request(Id task_id, const Capture& capture) {
        const auto& recovery = request_.recovery;
        app_.logs->log_event(
            LogLevel::info, "recording_start_requested", {task_id, room_.id},
            {{"trigger", request_.trigger},
             {"platform_room_id", room_.room_id},
             {"mode", room_.auto_monitor_mode},
             {"recovery_id", recovery ? Json(recovery->recovery_id) : Json()},
             {"recovery_from_task_id", recovery ? Json(recovery->from_task_id) : Json()},
             {"quality", settings_.quality},
             {"segmented", capture.plan.has_value()},
             {"segment_duration_minutes", settings_.segment_duration_minutes},
             {"output_path", capture.output_path.text()},
             {"ffmpeg_reconnect_enabled", settings_.ffmpeg_reconnect_enabled},
             {"ffmpeg_rw_timeout_secs", settings_.ffmpeg_rw_timeout_secs},
             {"ffmpeg_reconnect_max_retries", settings_.ffmpeg_reconnect_max_retries},
             {"ffmpeg_reconnect_delay_max_secs", settings_.ffmpeg_reconnect_delay_max_secs},
             {"ffmpeg_reconnect_delay_total_max_secs", settings_.ffmpeg_reconnect_delay_total_max_secs}});
    }

    void announce(const RecordTask& task) {
        app_.logs->log_event(LogLevel::info, "recording_started", {task.id, room_.id}, {{"trigger", task.trigger}});
        app_.pacer.mark_auto_recording_started(room_.id);
        // Recovery is tested before the trigger. A restart carries over the trigger of the broken
        // task, so an automatic one would otherwise be announced as a newly detected broadcast.
        if (request_.recovery) {
            emit_recovery_changed(app_, app_.recoveries.mark_recovery_recording(*request_.recovery, task.id),
                                  RecoveryEvent::process_started);
            emit_recording_status(app_, task, StatusReason::recovery_started, {}, room_);
            spawn_recovery_media_watch(app_, room_.id, task.id);
        } else if (task.trigger == Trigger::automatic) {
            emit_recording_status(app_, task, StatusReason::auto_started, "检测到主播开播，已开始自动录制", room_);
        } else {
            emit_room_auto_state(app_, room_, {});
        }
    }

    // Closes the segments before the task, then announces the task as stored. If any of that
    // fails, `abandon_task` takes over, and the caller gets the closing error in place of the
    // launch error. The event's message has a prefix that the returned text lacks.
    std::unexpected<StartError> close_failed(Id task_id, const std::string& cause) {
        app_.logs->log_event(LogLevel::error, "recording_start_failed", {task_id, room_.id}, {{"error", cause}});
        const std::string message = fmt::format("启动录制失败: {}", cause);
        const auto closed = [&]() -> Result<void> {
            TRY(finish_open_segments(*db_, task_id, TaskStatus::failed, {}, app_.clock.wall()));
            TRY(close_task(*db_, task_id, {.status = TaskStatus::failed}));
            TRY_ASSIGN(const RecordTask task, get_task(*db_, task_id));
            emit_recording_status(app_, task, StatusReason::failed, message, room_);
            return {};
        }();
        if (!closed) abandon_task(app_, *db_, task_id, message);
        StartError error(closed ? cause : closed.error());
        // The launch was given `room_` itself, so this is the revision it left there. The caller
        // can thus tell the launch's own change from one made elsewhere.
        error.auto_revision = room_.auto_record_revision;
        return std::unexpected(std::move(error));
    }

    AppState& app_;
    // Borrowed: the request must live as long as the `Starter`.
    const StartRequest& request_;
    // Members are initialised in the order of their declaration, so the operation lock is taken
    // before the database lock, whatever the constructor's list says. Moving these lines would
    // change the lock order. The settings are read after both.
    const std::lock_guard<platform::FairMutex> operation_;
    const platform::Guarded<Database>::Locked db_;
    const AppSettings settings_ = load_settings();
    LiveRoom room_;
};

}  // namespace

std::expected<RecordTask, StartError> start_recording(AppState& app, const StartRequest& request) {
    // The `Starter` is a temporary and is gone at the end of this statement, so both locks are
    // free again before the rejection is logged.
    auto task = Starter(app, request).run();
    if (!task && !request.recovery) {
        // A room that is busy or no longer armed is an everyday refusal and is logged as
        // information; the other kinds are logged as errors. Refused restarts are not logged here.
        const bool is_routine = task.error().kind == Kind::not_armed || task.error().kind == Kind::busy;
        app.logs->log_event(is_routine ? LogLevel::info : LogLevel::error, "recording_start_rejected",
                            {.room_id = request.room_id}, {{"trigger", request.trigger}, {"error", task.error().text}});
    }
    return task;
}

}  // namespace reelkeeper
