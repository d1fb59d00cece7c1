/*
 * Opens, closes and tests the time window in which a room is monitored. Times are stored in the
 * record as text and parsed again when compared. The tick fires the daily time or closes a window
 * that has run out, a configuration change decides whether today still counts, and normalising
 * repairs the window end before it runs a tick.
 */
#include "automation/schedule.h"

#include "automation/pacing.h"
#include "platform/text.h"

namespace reelkeeper {
namespace {

using platform::Time;

/// "HH:MM" in minutes after midnight.
std::optional<unsigned> parse_daily_time(std::string_view text) {
    const auto pieces = platform::split(text, ':');
    // One digit is accepted as well as two: "7:05" gives 425.
    if (pieces.size() != 2 || pieces[0].size() > 2 || pieces[1].size() > 2) return std::nullopt;
    const auto hour = platform::parse_integer<unsigned>(pieces[0]);
    const auto minute = platform::parse_integer<unsigned>(pieces[1]);
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return *hour * 60 + *minute;
}

/// Today's local date, if `daily_time` has come today.
OptionalText date_if_reached(const OptionalText& daily_time, Time now) {
    const auto minutes = parse_daily_time(daily_time.value_or(""));
    if (!minutes) return std::nullopt;
    const platform::CivilTime local = platform::to_local(now);
    // The minute itself counts as reached, so 20:00 fires from 20:00:00 on.
    if (static_cast<unsigned>(local.hour * 60 + local.minute) < *minutes) return std::nullopt;
    return platform::format_time(local, "%Y-%m-%d");
}

OptionalText auto_window_end(AutoMonitorMode mode, std::uint64_t hours, Time now) {
    if (mode == AutoMonitorMode::continuous) return std::nullopt;
    // The span is capped, so a huge number of hours cannot overflow; zero hours gives a window
    // that is already over.
    return format_room_time(now + setting_span(hours, std::chrono::hours(1)));
}

}  // namespace

std::string format_room_time(Time time) {
    return platform::format_rfc3339(time, {.zero = platform::Rfc3339::Zero::digits});
}

bool lies_ahead(const OptionalText& time, Time now) {
    // Unreadable text falls back to now, which is not later than now. A window that ends at this
    // very moment is over too.
    return time && platform::parse_rfc3339(*time).value_or(now) > now;
}

bool is_monitored(const LiveRoom& room, Time now) {
    return room.auto_record_enabled &&
           (room.auto_monitor_mode == AutoMonitorMode::continuous || lies_ahead(room.auto_record_until, now));
}

bool auto_record_still_armed(std::optional<std::int64_t> revision, const LiveRoom& room, Time now) {
    // An absent revision equals no number, so it is never armed.
    return revision == room.auto_record_revision && is_monitored(room, now);
}

void start_auto_monitoring(LiveRoom& room, std::uint64_t hours, Time now) {
    room.auto_record_enabled = true;
    // The end depends on the room's mode, so set the mode before calling this.
    room.auto_record_until = auto_window_end(room.auto_monitor_mode, hours, now);
    clear_auto_retry(room);
}

void stop_auto_monitoring(LiveRoom& room) {
    room.auto_record_enabled = false;
    room.auto_record_until.reset();
    clear_auto_retry(room);
}

void schedule_auto_retry(LiveRoom& room, std::chrono::seconds delay, std::string error, Time now) {
    room.auto_record_retry_at = format_room_time(now + delay);
    room.auto_record_error = std::move(error);
}

void clear_auto_retry(LiveRoom& room) {
    room.auto_record_retry_at.reset();
    room.auto_record_error.reset();
}

ScheduleTickResult tick_auto_schedule(LiveRoom& room, bool busy, std::uint64_t hours, Time now) {
    if (room.auto_monitor_mode != AutoMonitorMode::window) return ScheduleTickResult::nothing;

    // Any tick after the daily time will do, not just one at that minute: a first tick at 22:00
    // still fires 20:00. The stored date prevents a second firing that day.
    if (const auto today = date_if_reached(room.auto_record_daily_time, now);
        today && today != room.last_schedule_trigger_date) {
        // A room that is already on keeps its pending retry; one being switched on drops what was
        // left from before.
        if (!room.auto_record_enabled) clear_auto_retry(room);
        room.auto_record_enabled = true;
        room.auto_record_until = auto_window_end(room.auto_monitor_mode, hours, now);
        room.last_schedule_trigger_date = today;
        return ScheduleTickResult::triggered;
    }

    // A busy room keeps its ended window, so the recording is not cut off from its monitoring
    // state.
    if (busy || !room.auto_record_enabled || is_monitored(room, now)) return ScheduleTickResult::nothing;
    stop_auto_monitoring(room);
    return ScheduleTickResult::expired;
}

Result<void> apply_auto_schedule_config(LiveRoom& room, AutoMonitorMode mode, const OptionalText& daily_time,
                                        std::uint64_t hours, Time now) {
    // Checked before anything is changed, so a bad time leaves the room as it was.
    if (daily_time && !parse_daily_time(*daily_time)) return fail("定时时间格式无效，请使用 HH:mm");
    const bool mode_changes = mode != room.auto_monitor_mode;
    // Saving the same settings again must not touch the trigger date, or it could cancel a firing
    // that is still due today.
    if (!mode_changes && daily_time == room.auto_record_daily_time) return {};

    // Set at 21:00, a daily time of 20:00 stores today's date and so waits for tomorrow, while
    // 22:00 stores none and fires today.
    room.last_schedule_trigger_date = date_if_reached(daily_time, now);
    room.auto_record_daily_time = daily_time;
    room.auto_monitor_mode = mode;
    // A new daily time alone does not move the end of an open window.
    if (mode_changes)
        room.auto_record_until = room.auto_record_enabled ? auto_window_end(mode, hours, now) : std::nullopt;
    return {};
}

void normalize_auto_room(LiveRoom& room, std::uint64_t hours, Time now) {
    // An enabled windowed room without an end would count as expired in the tick below, so it gets
    // a full window first. An end that has passed is left for the tick to judge.
    if (room.auto_record_enabled && (room.auto_monitor_mode == AutoMonitorMode::continuous || !room.auto_record_until))
        room.auto_record_until = auto_window_end(room.auto_monitor_mode, hours, now);
    tick_auto_schedule(room, false, hours, now);
}

}  // namespace reelkeeper
