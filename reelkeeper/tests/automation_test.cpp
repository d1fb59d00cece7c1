/*
 * Tests the rules of automatic recording without real waiting: how failed checks are spaced, when
 * a daily schedule opens and closes its window, what a finished recording does to its room's
 * monitoring, and how an interrupted recording is recovered. Time comes from a `TestClock` or is
 * passed in as an argument, so the expected delays and deadlines are exact. Within a test the
 * steps build on each other, because the pacer, the room and the registry carry their state from
 * one call to the next.
 */
#include "automation/auto_policy.h"
#include "automation/recovery.h"
#include "automation/schedule.h"
#include "home.h"
#include "testing/clock.h"

namespace reelkeeper {
namespace {

using enum AutoMonitorMode;
using Cause = RecoveryStopCause;

TEST(Pacing, BacksOffUntilACheckOrAMinuteOfRecordingSucceeds) {
    harness::TestClock clock;
    AutoCheckPacer pacer(clock);
    // The interval of 60 s doubles with each error: 120, 240, 480. The next step would be 960, but
    // the delay stops at 900 s and stays there.
    for (const auto delay : {120s, 240s, 480s, 900s, 900s})
        EXPECT_EQ(pacer.schedule_check_after_error(13, 60, false), delay);
    // Scheduling an ordinary check clears the count of errors. The check falls due between 65 and
    // 66 s, so a few seconds are added to the interval of 60 s.
    pacer.schedule_next_check(13, 60);
    clock.advance(65s);
    EXPECT_FALSE(pacer.due_since(13));
    clock.advance(1s);
    EXPECT_TRUE(pacer.due_since(13));
    // The last argument marks a rate limit, which waits a fixed 30 minutes. It still counts as an
    // error, and so the next plain one gets the second step, 240 s, not 120 s.
    EXPECT_EQ(pacer.schedule_check_after_error(13, 60, true), 30min);
    EXPECT_EQ(pacer.schedule_check_after_error(13, 60, false), 240s);

    // A recording of 1 s or 59 s leaves the count standing, so the delay grows from 120 s to 240
    // s. One of 60 s clears it, and the failure after it starts again at 120 s.
    for (const auto& [length, delay] : {std::pair(1s, 120s), {59s, 240s}, {60s, 120s}}) {
        pacer.mark_auto_recording_started(1);
        clock.advance(length);
        pacer.mark_auto_recording_stopped(1);
        EXPECT_EQ(pacer.record_auto_recording_failure(1, 60), delay);
    }

    // The largest interval must not overflow into a time in the past, which would make the room
    // due at once; after an error the limit of 900 s holds here too.
    pacer.schedule_next_check(2, UINT64_MAX);
    EXPECT_FALSE(pacer.due_since(2));
    EXPECT_EQ(pacer.schedule_check_after_error(2, UINT64_MAX, false), 900s);
}

TEST(Schedule, FiresOncePerDayAndClosesOnlyAnIdleWindow) {
    const auto at = [](int day, int hour) { return *platform::from_local({2024, 7, day, hour, 0, 0}); };
    LiveRoom room{.auto_record_error = "paused"};
    for (const char* time : {"25:00", "12.30", "12:60", "12:30:00", ""})
        EXPECT_EQ(error_of(apply_auto_schedule_config(room, window, time, 6, at(1, 21))),
                  "定时时间格式无效，请使用 HH:mm");
    // Set at 21:00 for 20:00, so that day's time has already passed: the tick at 22:00 does
    // nothing, and the first trigger has to wait for the next day.
    must(apply_auto_schedule_config(room, window, "20:00", 6, at(1, 21)));

    using enum ScheduleTickResult;
    EXPECT_EQ(tick_auto_schedule(room, false, 6, at(1, 22)), nothing);
    EXPECT_EQ(tick_auto_schedule(room, false, 6, at(2, 19)), nothing);
    EXPECT_EQ(tick_auto_schedule(room, true, 6, at(2, 21)), triggered);
    // The window of 6 hours counts from the tick at 21:00, not from the scheduled 20:00, and so
    // ends at 03:00. The trigger also clears the old error.
    EXPECT_EQ(room.auto_record_until, format_room_time(at(3, 3)));
    EXPECT_FALSE(room.auto_record_error);
    EXPECT_EQ(tick_auto_schedule(room, false, 6, at(2, 22)), nothing);
    // The window ends at this very hour, but the flag `true` holds it open; the same tick with
    // `false` further down closes it.
    EXPECT_EQ(tick_auto_schedule(room, true, 6, at(3, 3)), nothing);

    // A copy, taken while the window is still open, so that the original can go on to expire. In
    // continuous mode there is no end time, and the daily time triggers nothing even a week later.
    LiveRoom switched = room;
    must(apply_auto_schedule_config(switched, continuous, "20:00", 6, at(3, 3)));
    EXPECT_FALSE(switched.auto_record_until);
    EXPECT_EQ(tick_auto_schedule(switched, false, 6, at(9, 21)), nothing);

    EXPECT_EQ(tick_auto_schedule(room, false, 6, at(3, 3)), expired);
    EXPECT_FALSE(room.auto_record_enabled);
}

TEST(Policy, DecidesByModeTriggerAndEnding) {
    struct Case {
        AutoMonitorMode mode;
        std::chrono::hours window_left;
        RecordingEnd end;
        bool disable_after;
        const char* outcome;
    };
    const LiveVerification offline{LiveResult::offline};
    // An outcome reads as the reason, whether the room is still monitored, and then "due" or the
    // seconds until the retry. The first error waits 120 s, twice the default interval, and a rate
    // limit 1800 s. With the window an hour past its end, a completed automatic recording leaves
    // monitoring on if it need not be disabled, while one that was not automatic lets the window
    // expire.
    for (const Case& c :
         std::vector<Case>{{continuous, 0h, {.automatic = true}, true, "backoff on 120"},
                           {continuous, 0h, {.verification = {.rate_limited = true}}, true, "backoff on 1800"},
                           {continuous, 0h, {.manually_stopped = true}, true, "enabled on due"},
                           {continuous, 0h, {.verification = offline}, true, "enabled on due"},
                           {window, 1h, {.automatic = true, .completed = true}, true, "disabled off due"},
                           {window, -1h, {.automatic = true, .completed = true}, false, "enabled on due"},
                           {window, 1h, {.automatic = true}, false, "paused off due"},
                           {window, 1h, {}, true, "state_changed on due"},
                           {window, -1h, {.completed = true}, false, "window_expired off due"}}) {
        harness::TestClock clock;
        AutoCheckPacer pacer(clock);
        // Puts the next check into the future first, so that "due" in an outcome shows that the
        // policy brought it forward.
        pacer.schedule_next_check(0, 60);
        const platform::Time now = clock.wall();
        LiveRoom room{.auto_record_enabled = true,
                      .auto_monitor_mode = c.mode,
                      .auto_record_until = format_room_time(now + c.window_left)};
        const RoomNotice notice =
            apply_auto_policy_after_recording(room, c.end, {.auto_disable_after_record = c.disable_after}, pacer, now);
        // With no retry time this falls back to `now`, and a room that is not due would then show
        // 0 seconds, which matches no case.
        const auto retry = platform::parse_rfc3339(room.auto_record_retry_at.value_or("")).value_or(now);
        EXPECT_EQ(fmt::format("{} {} {}", word(notice.reason), is_monitored(room, now) ? "on" : "off",
                              pacer.due_since(0) ? "due" : std::to_string((retry - now) / 1s)),
                  c.outcome);
    }
}

class Registry : public testing::Test {
protected:
    /// The task's process ran for `ran`, and ended a second ago.
    std::optional<RecoveryHandle> open(Id task_id, platform::Duration ran = 1min) {
        // The 15 s count from the end of the process, a second ago, so the deadline lies 14 s
        // ahead of the clock: 08:30:14.250 for a start at 08:30:00.250.
        return registry.open_recovery({.id = task_id, .room_id = 1}, 15s, clock.now() - 1s - ran, clock.now() - 1s);
    }

    harness::TestClock clock{harness::TestClock::Mode::frozen, *platform::from_utc({2024, 5, 1, 8, 30, 0}) + 250ms};
    RecoveryRegistry registry{clock};
};

TEST_F(Registry, ResumesARecoveryUntilItIsStable) {
    const RecoveryHandle first = open(10).value();
    // A room has one recovery at a time: while the one for task 10 waits, task 11 gets none.
    EXPECT_FALSE(open(11));
    // The waits grow to 20 s and stay there. The returned span is not cut at the deadline, but
    // `next_attempt_at` in the text below is. Opening and five waits make revision 6, and a wait
    // is no attempt.
    for (const auto span : {3s, 5s, 10s, 20s, 20s}) EXPECT_EQ(registry.schedule_recovery_wait(first, "e")->span, span);
    EXPECT_EQ(json_text(registry.get_room_recovery(1)),
              R"({"recovery_id":1,"room_id":1,"from_task_id":10,"task_id":10,"trigger":"manual","phase":"waiting",)"
              R"("attempts":0,"next_attempt_at":"2024-05-01T08:30:14.250Z","deadline":"2024-05-01T08:30:14.250Z",)"
              R"("last_error":"e","revision":6,"media_received":false})");

    registry.mark_recovery_recording(first, 11);
    // The first report of media changes the recovery, the second finds it noted already and
    // returns false.
    EXPECT_TRUE(registry.mark_recovery_media(1, 11, false));
    EXPECT_FALSE(registry.mark_recovery_media(1, 11, false));
    clock.advance(5s);
    // The restarted task 11 fails while its recovery is still open, so the same recovery goes on.
    // It keeps the first deadline, although 5 s have passed, so that repeated brief restarts
    // cannot extend it for ever. A run of 59 s is brief, one of 60 s is not.
    const RecoveryHandle resumed = open(11, 59s).value();
    EXPECT_EQ(std::tuple(resumed.recovery_id, resumed.deadline, resumed.from_task_id, resumed.restart_had_no_media,
                         resumed.restart_was_brief),
              std::tuple(1U, first.deadline, 11, false, true));

    registry.mark_recovery_recording(resumed, 12);
    EXPECT_TRUE(registry.mark_recovery_media(1, 12, false));
    const RecoveryHandle after_a_minute = open(12, 60s).value();
    EXPECT_FALSE(after_a_minute.restart_was_brief);
    registry.mark_recovery_recording(after_a_minute, 13);
    // With `true` the report ends the recovery as stable, so the next failure opens number 2, and
    // the old handle can no longer finish anything.
    EXPECT_TRUE(registry.mark_recovery_media(1, 13, true));
    EXPECT_EQ(open(13)->recovery_id, 2U);
    EXPECT_FALSE(registry.finish_recovery(first, RecoveryPhase::failed, {}));
}

TEST_F(Registry, LetsOnlySomeCausesEndARecordingOrReplaceAnother) {
    RecoveryHandle handle = open(10).value();
    // A cancel that names another recovery's id is refused; an empty id means whichever one the
    // room has.
    EXPECT_FALSE(registry.cancel(1, 9, Cause::user_cancel));
    EXPECT_TRUE(registry.cancel(1, {}, Cause::room_taken));
    // The cause that is already set withstands a user's cancel but gives way to a manual stop.
    // After that no attempt may begin, though the recovery must still be finished.
    EXPECT_FALSE(registry.cancel(1, {}, Cause::user_cancel));
    EXPECT_TRUE(registry.cancel(1, {}, Cause::manual_stop));
    EXPECT_FALSE(registry.begin_recovery_attempt(handle));
    EXPECT_TRUE(registry.finish_recovery(handle, RecoveryPhase::cancelled, {}));

    handle = open(11).value();
    registry.mark_recovery_recording(handle, 12);
    // Once task 12 records, these causes no longer stop it. A user's cancel does, and its cause is
    // kept for the task, so that the end of the process is not taken for a failure to recover
    // from.
    for (const Cause cause : {Cause::recovery_disabled, Cause::auto_record_disabled, Cause::room_taken})
        EXPECT_FALSE(registry.cancel(1, {}, cause));
    EXPECT_TRUE(registry.cancel(1, 2, Cause::user_cancel));
    EXPECT_FALSE(open(12));
    EXPECT_EQ(registry.take_stop_cause(12), Cause::user_cancel);
}

}  // namespace
}  // namespace reelkeeper
