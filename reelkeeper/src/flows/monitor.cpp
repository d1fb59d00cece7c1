/*
 * Watches the rooms in passes, one second apart. Each pass applies the daily schedules, then picks
 * at most one due room, asks whether it is live and starts a recording if so. The query runs
 * without the database lock, so the room may change meanwhile; its result is used only if a fresh
 * read shows the room still armed at the same revision. The pacer decides when a room is due, and
 * errors push that time back.
 */
#include "flows/monitor.h"

#include <map>

#include "automation/schedule.h"
#include "flows/events.h"
#include "flows/start.h"
#include "store/json.h"
#include "store/redaction.h"
#include "store/rooms.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;

/// Conversions that wait for their turn do not make a room busy: they would cost the opening of its next show.
Result<bool> is_room_busy(AppState& app, Connection& db, Id room_id) {
    // A room that records is asked about every second, and the database would scan the whole history each time.
    if (app.recorder.is_room_recording(room_id) || app.recoveries.has_active_recovery(room_id)) return true;
    return room_has_running_task(db, room_id);
}

// Tries the tick on a copy first, as if the room were free. Only if that would do something is the
// store asked whether the room is busy, and the real tick run with the answer. This spares the
// query for rooms with nothing due.
Result<void> tick_room(AppState& app, Connection& db, LiveRoom& room, std::uint64_t hours, platform::Time now) {
    if (LiveRoom trial = room; tick_auto_schedule(trial, false, hours, now) == ScheduleTickResult::nothing) return {};

    TRY_ASSIGN(const bool busy, is_room_busy(app, db, room.id));
    const ScheduleTickResult tick = tick_auto_schedule(room, busy, hours, now);
    if (tick == ScheduleTickResult::triggered) {
        // A room that waits for a retry keeps its delay, and a busy one needs no check now.
        if (!room.auto_record_retry_at && !busy) app.pacer.check_room_now(room.id);
        TRY(publish_room(app, db, room, {RoomReason::schedule_triggered, "每日定时已触发，开始监控直播状态"}));
    } else if (tick == ScheduleTickResult::expired) {
        app.pacer.forget_room_pacing(room.id);
        TRY(publish_room(app, db, room, window_expired_notice()));
    }
    return {};
}

Result<void> apply_daily_schedules(AppState& app) {
    const auto guard = app.lifecycle.begin_operation();
    // Refused only because the program is exiting, which is no error. Otherwise the guard makes
    // quitting wait for the schedules.
    if (!guard) return {};
    const std::uint64_t hours = load_settings().auto_monitor_window_hours;
    const auto db = app.database.lock();
    // Read after the lock is held, so waiting for it does not make the time stale, and all rooms
    // are judged by the same moment.
    const platform::Time now = app.clock.wall();
    TRY_ASSIGN(auto rooms, list_rooms(*db));
    for (LiveRoom& room : rooms) TRY(tick_room(app, *db, room, hours, now));
    return {};
}

/// The room that has been due longest, so that every room gets its turn when there are more than fit into an interval.
Result<std::optional<LiveRoom>> pick_due_auto_room(AppState& app) {
    if (app.lifecycle.is_exiting()) return std::nullopt;
    const auto db = app.database.lock();
    const platform::Time now = app.clock.wall();
    TRY_ASSIGN(const auto rooms, list_rooms(*db));

    // Sorted by due time, then by id, which also keeps two rooms due since the same instant apart.
    // If room 7 is due for 2 seconds and room 3 for 5, room 3 comes first.
    std::map<std::pair<platform::Instant, Id>, const LiveRoom*> due;
    for (const LiveRoom& room : rooms) {
        // A retry time still ahead holds the room back, whatever the pacer says.
        if (!is_monitored(room, now) || lies_ahead(room.auto_record_retry_at, now)) continue;
        if (const auto since = app.pacer.due_since(room.id)) due[{*since, room.id}] = &room;
    }
    for (const auto& [order, room] : due) {
        // Asked in order of due time and only up to the first free room, so the rooms behind it
        // cost no query.
        TRY_ASSIGN(const bool busy, is_room_busy(app, *db, room->id));
        if (!busy) return *room;
    }
    return std::nullopt;
}

/// The room as it is now; nothing if it has changed since it was `picked`, which makes the check's result void.
Result<std::optional<LiveRoom>> room_if_still_armed(AppState& app, Connection& db, const LiveRoom& picked) {
    // The caller must hold the database lock from here until it has written, or the room could
    // change again in between.
    if (app.lifecycle.is_exiting()) return std::nullopt;
    TRY_ASSIGN(LiveRoom room, get_room(db, picked.id));
    TRY_ASSIGN(const bool busy, is_room_busy(app, db, room.id));
    if (busy || !auto_record_still_armed(picked.auto_record_revision, room, app.clock.wall())) return std::nullopt;
    return room;
}

// A passing or rate limited failure leads to a retry, with the pacer told which of the two it is.
// A fatal one ends the monitoring of the room.
enum class Failure { passing, rate_limited, fatal };

Result<void> handle_auto_check_error(AppState& app, const LiveRoom& picked, const std::string& error, Failure failure) {
    const bool rate_limited = failure == Failure::rate_limited;
    app.logs->log_event(LogLevel::warning, "auto_check_error", {.room_id = picked.id},
                        {{"error", error}, {"fatal", failure == Failure::fatal}, {"rate_limited", rate_limited}});

    const auto db = app.database.lock();
    TRY_ASSIGN(auto room, room_if_still_armed(app, *db, picked));
    // The failure belongs to a state of the room that no longer exists, so it stays in the log and
    // leaves the room alone.
    if (!room) return {};

    const std::string cause = mask_auth_line(error);  // It may quote a reply, and it goes into the database.
    if (failure == Failure::fatal) {
        stop_auto_monitoring(*room);
        app.pacer.forget_room_pacing(room->id);
        room->auto_record_error = fmt::format("自动录制无法启动，请处理后重新开启监控: {}", cause);
    } else {
        // One delay serves both the pacer and the room's stored retry time, since
        // pick_due_auto_room asks both.
        const auto delay =
            app.pacer.schedule_check_after_error(room->id, load_settings().auto_check_interval_secs, rate_limited);
        schedule_auto_retry(*room, delay,
                            rate_limited ? fmt::format("开播检测受到限制，等待 30 分钟后重试: {}", cause)
                                         : fmt::format("开播检测失败，等待重试: {}", cause),
                            app.clock.wall());
    }
    const RoomReason reason = failure == Failure::fatal ? RoomReason::paused : RoomReason::backoff;
    TRY(publish_room(app, *db, *room, {reason, room->auto_record_error}));
    return {};
}

/// Stores what a check found. Returns whether to record the room.
Result<bool> store_check(AppState& app, const LiveRoom& picked, const RoomInfo& info) {
    const auto db = app.database.lock();
    TRY_ASSIGN(const auto armed, room_if_still_armed(app, *db, picked));
    if (!armed) return false;
    TRY_ASSIGN(LiveRoom room, update_room_info(*db, picked.id, info));
    // A live room gets no next check here: the start that follows either records it or handles the
    // failure.
    if (info.is_live) return true;

    // Must come before clear_auto_retry, as it tests for the failure which that call clears.
    if (room.auto_record_error)
        app.logs->log_event(LogLevel::info, "auto_check_recovered", {.room_id = room.id}, {{"result", "offline"}});
    app.pacer.schedule_next_check(room.id, load_settings().auto_check_interval_secs);
    clear_auto_retry(room);
    TRY(publish_room(app, *db, room, {RoomReason::enabled}));
    return false;
}

Result<void> start_automatically(AppState& app, LiveRoom picked, const RoomInfo& info) {
    // The revision goes along so that the start can be refused if the room has changed since it
    // was picked.
    const auto task =
        start_recording(app, {picked.id, info.stream_url, Trigger::automatic, picked.auto_record_revision});
    if (task) return {};
    const StartError& error = task.error();
    // Neither is a failure: the room has been changed or is already in use, so there is nothing to
    // retry or to report.
    if (error.kind == StartError::Kind::not_armed || error.kind == StartError::Kind::busy) return {};
    // The attempt may have changed the room's revision itself. With the old one, the error
    // handling would take the room for changed by someone else and drop the error.
    picked.auto_record_revision = error.auto_revision.value_or(picked.auto_record_revision);
    return handle_auto_check_error(app, picked, error.text,
                                   error.kind == StartError::Kind::failed ? Failure::fatal : Failure::passing);
}

Result<void> check_room(AppState& app, const LiveRoom& picked) {
    // Held from the query to the start of the recording, so quitting waits for the whole check.
    const auto guard = app.lifecycle.begin_operation();
    if (!guard) return {};
    const auto info = fetch_room_info(app, picked, QueryTrigger::auto_check);
    if (!info) {
        return handle_auto_check_error(app, picked, info.error().message,
                                       info.error().rate_limited ? Failure::rate_limited : Failure::passing);
    }
    // store_check has released the database lock when it returns, so start_recording is called
    // without it.
    TRY_ASSIGN(const bool should_record, store_check(app, picked, *info));
    return should_record ? start_automatically(app, picked, *info) : Result<void>();
}

void run_pass(AppState& app) {
    // A failure of the schedules is only logged; the room check below still gets its turn.
    if (const auto scheduled = apply_daily_schedules(app); !scheduled)
        app.logs->log_event(LogLevel::error, "auto_schedule_failed", {}, {{"error", scheduled.error()}});

    const auto picked = pick_due_auto_room(app);
    if (!picked) app.logs->log_event(LogLevel::error, "auto_selection_failed", {}, {{"error", picked.error()}});
    if (!picked || !*picked) return;

    const LiveRoom& room = **picked;
    // Errors that arrive here, such as those of the store, have not necessarily been given a
    // delay. Without one the room would stay the longest due and be picked again in each pass,
    // ahead of the others.
    if (const auto checked = check_room(app, room); !checked) {
        const auto delay =
            app.pacer.schedule_check_after_error(room.id, load_settings().auto_check_interval_secs, false);
        app.logs->log_event(LogLevel::error, "auto_check_failed", {.room_id = room.id},
                            {{"error", checked.error()}, {"retry_at", format_room_time(app.clock.wall() + delay)}});
    }
}

}  // namespace

void run_auto_record_monitor(AppState& app, const std::stop_token& stop) {
    // The first pass runs at once. The second is counted from the end of a pass, so passes do not
    // overlap, and a stop during the sleep ends the loop.
    do {
        run_pass(app);
    } while (app.clock.sleep_for(1s, stop));
}

}  // namespace reelkeeper
