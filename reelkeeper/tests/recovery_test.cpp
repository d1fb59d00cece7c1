/*
 * Breaks the stream of a running recording and follows the recovery that tries to go on in a new
 * task. A break leads to a check of the room and then to a wait, a restart or an end; the tests
 * read each step from the records sent to the front end. The fixture starts task 1 in room 1, and
 * restarts appear as tasks 2, 3 and so on. Waits pass on the test clock. The later tests show how
 * a recovery yields to commands, to quitting and to errors.
 */
#include "engine.h"
#include "flows/exit_flow.h"

namespace reelkeeper {
namespace {

/// Room 1 is being recorded as task 1, with recovery switched on.
class Recovery : public Engine {
protected:
    void SetUp() override {
        Engine::SetUp();
        // Recovery is switched on before the recording starts, with 30 seconds as its longest
        // duration.
        edit_settings({{"recording_recovery_enabled", true}, {"recording_recovery_timeout_secs", 30}});
        record(add_room({.live = true, .broadcast = show}));
    }

    void break_stream() { show->interrupt(harness::Ending::clean); }

    /// Breaks the stream while Douyin is down, so that the recovery waits.
    void break_and_wait() {
        // The refusal must come before the break, since the room is looked up as soon as the
        // stream ends. Without a count it is used up by the first lookup, so the next attempt can
        // succeed.
        douyin.refuse(500);
        break_stream();
        reach("waiting", 1);
    }

    /// Breaks the stream, and returns once task 2 has taken over.
    void break_and_restart() {
        break_stream();
        wait_for_media(2);
    }

    /// The latest record that the front end was sent.
    Json recovery() {
        const auto events = shell.events("recording-recovery-changed");
        return events.empty() ? Json::object() : events.back();
    }

    /// Waits for a record that passes `check`, and returns that record. Each look takes one copy of the events, since
    /// the fields of two copies may belong to different records.
    Json await_recovery(const std::function<bool(const Json&)>& check, std::string_view wanted) {
        Json seen;
        if (!eventually([&] { return !(seen = recovery()).empty() && check(seen); }))
            throw std::runtime_error(fmt::format("no {}: {}", wanted, seen.dump()));
        return seen;
    }

    // The number of attempts is compared as well, because the phase "waiting" comes back after
    // each failed attempt.
    Json reach(const char* phase, int attempts) {
        return await_recovery(
            [&](const Json& record) { return record["phase"] == phase && record["attempts"] == attempts; },
            fmt::format("{} after {} attempts", phase, attempts));
    }

    const std::shared_ptr<harness::Broadcast> show = endless_show(30);
    const Json cancellation{{"roomId", 1}, {"recoveryId", 1}};
};

TEST_F(Recovery, GoesOnInANewFileUntilThatIsStable) {
    break_and_wait();
    // The first wait lasts 3 seconds.
    tick(3s);
    wait_for_media(2);
    EXPECT_EQ(finished(1)["status"], "interrupted");
    EXPECT_EQ(task(2)["recovery_from_task_id"], 1);
    EXPECT_EQ(task_news(), "recovery_started");
    EXPECT_EQ(refusal("start_record", {{"roomId", 1}}), "该直播间已经在录制");

    EXPECT_TRUE(eventually([&] { return tick(), recovery()["media_received"] == true; }));
    EXPECT_TRUE(eventually([&] { return tick(10s), recovery()["phase"] == "stable"; }));
    std::vector<std::string> phases;
    for (const Json& event : shell.events("recording-recovery-changed")) phases.push_back(event["phase"]);
    // The list holds the records sent, not the changes of phase, so a phase can appear twice in a
    // row.
    EXPECT_THAT(phases, ElementsAre("confirming", "confirming", "waiting", "confirming", "starting", "recording",
                                    "recording", "stable"));

    // The room goes offline before the break. As the first recovery was already stable, this break
    // opens recovery 2, which finds the show over and lets task 2 end as completed.
    douyin.set_room("1", {});
    break_stream();
    EXPECT_EQ(finished(2)["status"], "completed");
    EXPECT_EQ(reach("offline", 1)["recovery_id"], 2);
    for (const Id task_id : {1, 2}) playable_frames(task(task_id)["file_path"]);
}

TEST_F(Recovery, IsExhaustedAtItsDeadlineAndLeavesTheRoomToTheMonitor) {
    call("set_room_auto_config", {{"roomId", 1}, {"monitorMode", "continuous"}});
    call("set_room_auto_record", {{"roomId", 1}, {"enabled", true}});
    // Enough refusals for each lookup in this test to fail.
    douyin.refuse(500, 99);
    break_stream();
    int attempts = 0;
    // The waits grow from 3 to 5 to 10 seconds. The next would be 20, but 18 of the 30 seconds are
    // gone, so it is cut to 12 and ends exactly at the deadline.
    for (const auto wait : {3s, 5s, 10s, 12s}) {
        const Json waiting = reach("waiting", ++attempts);
        EXPECT_EQ(waiting["next_attempt_at"], platform::format_rfc3339(clock.wall() + wait));
        tick(wait);
    }
    EXPECT_EQ(reach("exhausted", 4)["last_error"], "已到最长恢复时间");
    EXPECT_EQ(task_news(), "interrupted: 已到最长恢复时间");
    EXPECT_THAT(room_news(), StartsWith("backoff: "));
}

TEST_F(Recovery, GivesUpUnderARateLimit) {
    // A 500 is tried again, but a 429 ends the recovery at the first attempt.
    douyin.refuse(429);
    break_stream();
    EXPECT_EQ(reach("failed", 1)["last_error"], "抖音 API 返回错误: HTTP 429 Too Many Requests");
    EXPECT_EQ(finished(1)["status"], "interrupted");
}

TEST_F(Recovery, WaitsAfterARestartThatGotNoMedia) {
    // The room still counts as live but delivers nothing, so the restart creates task 2 without
    // media. That uses up an attempt and leads to a wait, not to another restart at once.
    douyin.set_room("1", {.live = true});
    break_stream();
    EXPECT_EQ(reach("waiting", 1)["task_id"], 2);
    tick(3s);
    EXPECT_EQ(reach("waiting", 2)["task_id"], 3);
    EXPECT_EQ(call("get_tasks").size(), 3U);
}

TEST_F(Recovery, PacesRestartsThatBreakWithinAMinuteAndRecordsTheShowToItsEnd) {
    // The waits below add up to 38 seconds, more than the 30 set by the fixture.
    edit_settings({{"recording_recovery_timeout_secs", 600}});
    break_and_restart();
    Id task_id = 2;
    const auto break_again = [&] {
        const int queries = douyin.queries();
        break_stream();
        // A new task also ends the wait, so a restart without a pause fails the next check at once
        // instead of running into a timeout.
        const Json seen = await_recovery(
            [&](const Json& record) { return record["phase"] == "waiting" || record["task_id"] != task_id; },
            "wait or new task");
        EXPECT_EQ(seen["task_id"], task_id);
        // The wait is scheduled without a lookup; Douyin is asked when it is over.
        EXPECT_EQ(douyin.queries(), queries);
        return seen;
    };
    // These restarts break before they are stable, so they stay in recovery 1 and its waits go on
    // growing.
    for (const auto wait : {3s, 5s, 10s}) {
        EXPECT_EQ(break_again()["next_attempt_at"], platform::format_rfc3339(clock.wall() + wait));
        tick(wait);
        wait_for_media(++task_id);
    }
    // Although the room is already offline, the break first leads to a wait of 20 seconds. Only
    // the fifth attempt finds out, and the task is then completed.
    douyin.set_room("1", {});
    break_again();
    tick(20s);
    EXPECT_EQ(reach("offline", 5)["recovery_id"], 1);
    EXPECT_EQ(finished(task_id)["status"], "completed");
    // Three more restarts have brought task_id from 2 to 5, so five files are played.
    for (Id id = 1; id <= task_id; ++id) playable_frames(task(id)["file_path"]);
}

TEST_F(Recovery, IsCancelledWhileItWaits) {
    break_and_wait();
    // An outdated or wrong recovery number must leave the current recovery alone.
    EXPECT_EQ(call("cancel_recording_recovery", {{"roomId", 1}, {"recoveryId", 9}}), false);
    EXPECT_EQ(call("cancel_recording_recovery", cancellation), true);
    playable_frames(finished(1)["file_path"]);
    EXPECT_EQ(task_news(), "interrupted: 断流恢复已取消");
    EXPECT_EQ(call("get_recording_recoveries")[0]["last_error"], "断流恢复已取消");
    EXPECT_EQ(call("cancel_recording_recovery", cancellation), false);
}

TEST_F(Recovery, IsCancelledWithTheRestartThatItRecords) {
    break_and_restart();
    // Cancelling during a restart also stops the recording that it started, and no third task
    // follows.
    EXPECT_EQ(call("cancel_recording_recovery", cancellation), true);
    EXPECT_EQ(finished(2)["status"], "completed");
    EXPECT_EQ(call("get_tasks").size(), 2U);
}

TEST_F(Recovery, LetsItsRestartRecordOnWhenSwitchedOff) {
    break_and_restart();
    // Settings that leave recovery out switch it off, but the restart that is already recording
    // goes on. The change takes effect at the next break.
    call("save_settings_cmd", {{"newSettings", Json::object()}});
    EXPECT_EQ(recovery()["phase"], "recording");
    break_stream();
    EXPECT_EQ(finished(2)["status"], "interrupted");
    EXPECT_EQ(recovery()["last_error"], "软件断流恢复已关闭，按原录制结束规则收尾");
}

TEST_F(Recovery, GivesWayToAStop) {
    break_and_wait();
    // Task 1 has no process any more, yet a stop still settles it and cancels the recovery.
    EXPECT_EQ(call("stop_record", {{"taskId", 1}})["status"], "interrupted");
    EXPECT_EQ(recovery()["phase"], "cancelled");
}

TEST_F(Recovery, GivesWayToAManualStart) {
    break_and_wait();
    // The new task is not linked to task 1, which is closed as interrupted.
    EXPECT_TRUE(task(record(1))["recovery_from_task_id"].is_null());
    EXPECT_EQ(task(1)["status"], "interrupted");
}

TEST_F(Recovery, GivesWayToDeletingTheRoomOnceThatIsConfirmed) {
    break_and_wait();
    EXPECT_EQ(refusal("delete_room", {{"id", 1}}), "该房间还有 1 个录制任务，请确认删除");
    // The refused deletion has changed nothing. Only the confirmed one may end the recovery.
    EXPECT_EQ(recovery()["phase"], "waiting");
    call("delete_room", {{"id", 1}, {"cascade", true}});
    EXPECT_THAT(call("get_rooms"), IsEmpty());
}

TEST_F(Recovery, GivesWayToQuitting) {
    break_and_wait();
    request_quit(*app);
    EXPECT_TRUE(eventually([&] { return shell.exit_code == 0; }));
    EXPECT_EQ(task(1)["status"], "interrupted");
}

TEST_F(Recovery, EndsFailedWhenItsHandlerFails) {
    // The trigger stops only the change to "finalizing", so the later change to "interrupted" can
    // still be stored.
    execute(
        "CREATE TRIGGER fault BEFORE UPDATE ON record_tasks WHEN NEW.status = 'finalizing' "
        "BEGIN SELECT RAISE(ABORT, 'disk'); END");
    break_stream();
    // The handler fails before the first attempt is counted.
    EXPECT_EQ(reach("failed", 0)["last_error"], "disk");
    EXPECT_EQ(finished(1)["status"], "interrupted");
}

}  // namespace
}  // namespace reelkeeper
