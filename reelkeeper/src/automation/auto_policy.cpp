/*
 * Decides what becomes of a room's automatic monitoring once a recording has ended. A room with
 * monitoring off is left alone; continuous rooms and windowed ones follow different rules. Each
 * path that changes the record also updates the pacer, so the stored state and the next check
 * agree.
 */
#include "automation/auto_policy.h"

#include "automation/schedule.h"

namespace reelkeeper {
namespace {

RoomNotice back_off(LiveRoom& room, bool rate_limited, std::uint64_t base_secs, AutoCheckPacer& pacer,
                    platform::Time now) {
    // The delay the pacer returns becomes the stored retry time. The message names 30 minutes
    // itself, so it must change along with the pacer's rate limit wait.
    if (rate_limited) {
        schedule_auto_retry(room, pacer.schedule_check_after_error(room.id, base_secs, true),
                            "直播状态检测受到限制，等待 30 分钟后重试", now);
    } else {
        schedule_auto_retry(room, pacer.record_auto_recording_failure(room.id, base_secs),
                            "录制异常结束，等待重试；将重新获取直播地址", now);
    }
    return {RoomReason::backoff, room.auto_record_error};
}

RoomNotice close_window(LiveRoom& room, const RecordingEnd& end, AutoCheckPacer& pacer) {
    stop_auto_monitoring(room);
    pacer.forget_room_pacing(room.id);
    if (!end.automatic) return window_expired_notice();
    if (end.completed) return {RoomReason::disabled, "自动录制已完成，本次监控已关闭"};
    room.auto_record_error = "自动录制异常结束，已暂停该房间的自动监控";
    return {RoomReason::paused, room.auto_record_error};
}

}  // namespace

RoomNotice window_expired_notice() {
    return {RoomReason::window_expired, "自动录制监控时间已结束"};
}

RoomNotice apply_auto_policy_after_recording(LiveRoom& room, const RecordingEnd& end, const AppSettings& settings,
                                             AutoCheckPacer& pacer, platform::Time now) {
    if (!room.auto_record_enabled) return {};

    if (room.auto_monitor_mode == AutoMonitorMode::continuous) {
        // A failed check counts like a live one here: only a room found offline skips the wait.
        if (!end.manually_stopped && !end.completed && end.verification.result != LiveResult::offline)
            return back_off(room, end.verification.rate_limited, settings.auto_check_interval_secs, pacer, now);
    } else if (!end.automatic && is_monitored(room, now)) {
        // A recording started by hand leaves a window that is still open as it was.
        pacer.check_room_now(room.id);
        return {};
    } else if (!end.automatic || !end.completed || settings.auto_disable_after_record) {
        return close_window(room, end, pacer);
    }

    // Left here are continuous rooms that need no wait, and windowed rooms whose automatic
    // recording completed.
    start_auto_monitoring(room, settings.auto_monitor_window_hours, now);
    pacer.check_room_now(room.id);
    return {RoomReason::enabled};
}

}  // namespace reelkeeper
