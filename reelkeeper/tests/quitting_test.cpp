/*
 * Asks a running engine to quit while recordings, conversions or other operations are unfinished,
 * and follows what the shell is told until the program exits or stays. Tests call request_quit,
 * which leaves the work going on behind them, and then poll through exits() or failure(). Holding
 * a lock or an operation guard freezes the quit halfway, and tick moves the clock that its time
 * limits run on. The last test closes the engine by restart instead, without the exit flow.
 */
#include "engine.h"
#include "flows/exit_flow.h"

namespace reelkeeper {
namespace {

class Quitting : public Engine {
protected:
    bool exits() {
        // The flag is read once, after the poll has seen exit code 0, so the exit must be allowed
        // before the shell is told to leave.
        return eventually([&] { return shell.exit_code == 0; }) && app->lifecycle.exit_allowed;
    }

    /// Why the program stayed.
    std::string failure() {
        // Only the latest event counts, so after an earlier failure the new quit must already have
        // announced itself.
        EXPECT_TRUE(eventually([&] { return shell.events("lifecycle-status-changed").back()["exiting"] == false; }));
        EXPECT_EQ(shell.exit_code, -1);
        EXPECT_GT(shell.times_shown, 0);
        return call("get_lifecycle_status")["message"];
    }
};

TEST_F(Quitting, IsUnseenWhenThereIsNothingToSave) {
    request_quit(*app);
    request_quit(*app);
    EXPECT_TRUE(exits());
    EXPECT_EQ(shell.times_shown, 0);
    // The whole list is compared, so a second event or a higher revision from the repeated request
    // would show here.
    EXPECT_EQ(Json(shell.events("lifecycle-status-changed")).dump(),
              R"([{"exiting":true,"message":null,"revision":1}])");
}

TEST_F(Quitting, WaitsForRecordingsAndConversionsAndKeepsRoomsWatched) {
    edit_settings({{"auto_convert_mp4", true}});
    // While the test holds this lock, conversions stay queued and the quit cannot finish.
    auto conversions = app->conversion_lock.acquire({});
    const Id watched = add_room({.live = true, .broadcast = endless_show()}, "1");
    call("set_room_auto_record", {{"roomId", watched}, {"enabled", true}});
    tick();
    wait_for_media(1);
    // Switched on after task 1 has media, so that task 1 keeps one file and task 2 is cut into
    // segments. The paths are read from different places below for that reason.
    edit_settings({{"segment_recording_enabled", true}});
    record(add_room({.live = true, .broadcast = endless_show()}, "2"));

    request_quit(*app);
    EXPECT_EQ(refusal("start_record", {{"roomId", watched}}), "程序正在退出，请等待录制收尾");
    // The 150 ms timer must be waiting before the clock moves, or the tick would come too early to
    // make the window appear.
    EXPECT_TRUE(eventually([&] { return app->conversion_lock.queued() == 3 && clock.has_waiter(150ms, 150ms); }));
    tick();
    EXPECT_TRUE(eventually([&] { return shell.times_shown == 1; }));
    EXPECT_EQ(shell.exit_code, -1);

    conversions.unlock();
    ASSERT_TRUE(exits());
    for (const std::string file : {task(1)["file_path"], task(2)["segments"][0]["file_path"]}) {
        EXPECT_THAT(file, EndsWith(".mp4"));
        playable_frames(file);
    }
    EXPECT_EQ(room(watched)["auto_record_enabled"], true);
}

TEST_F(Quitting, WaitsForThousandsOfQueuedConversionsWithoutAThreadForEach) {
    const Path threads = "/proc/self/task";
    if (!platform::is_folder(threads)) GTEST_SKIP() << "the system does not list a process's threads";
    const auto thread_count = [&] { return must(platform::list_folder(threads)).size(); };
    edit_settings({{"segment_recording_enabled", true}, {"auto_convert_mp4", true}});
    auto conversions = app->conversion_lock.acquire({});
    const Id task_id = record(add_room({.live = true, .broadcast = endless_show()}));
    // The parts of a long show, in a folder that is gone, so that each conversion fails at once.
    execute(
        fmt::format("WITH RECURSIVE part(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM part WHERE n < 3001) "
                    "INSERT INTO record_segments (task_id, segment_index, file_path, start_time, status) "
                    "SELECT {}, n, '{}/' || n || '.flv', '2026-01-01T00:00:00Z', 'completed' FROM part",
                    task_id, (home / "gone").text()));
    // The baseline includes the running recording. Parts 2 to 3001 are 3,000 rows beside the real
    // part 1.
    const std::size_t recording = thread_count();

    request_quit(*app);
    ASSERT_TRUE(eventually([&] { return task(task_id)["status"] == "completed"; }));
    // Queuing 3,000 conversions may add three threads at most.
    EXPECT_LT(thread_count(), recording + 4);
    EXPECT_EQ(shell.exit_code, -1);

    // Converting them all would announce thousands of parts thousands of times.
    execute("DELETE FROM record_segments WHERE segment_index > 1");
    conversions.unlock();
    ASSERT_TRUE(exits());
    EXPECT_THAT(task(task_id)["segments"][0]["file_path"].get<std::string>(), EndsWith(".mp4"));
}

TEST_F(Quitting, GivesUpAfterFiveMinutesAndGoesOnWorking) {
    const OperationGuard stuck = must(app->lifecycle.begin_operation());
    request_quit(*app);
    // The five-minute wait must have begun before the clock jumps by 300 s.
    ASSERT_TRUE(eventually([&] { return clock.has_waiter(300s, 300s); }));
    tick(300s);
    EXPECT_EQ(failure(), "退出未完成: 等待录制或转换收尾超时，程序已保留，请检查任务状态后重试");
    // A command that succeeds here shows that the abandoned quit no longer blocks new work.
    add_room({});
}

TEST_F(Quitting, ReportsWorkThatCannotBeSavedAndPassesTheNextTime) {
    record(add_room({.live = true, .broadcast = endless_show()}));
    // With this trigger any update of a task row fails, so the end of task 1 cannot be stored.
    execute("CREATE TRIGGER fault BEFORE UPDATE ON record_tasks BEGIN SELECT RAISE(ABORT, 'disk'); END");
    request_quit(*app);
    EXPECT_EQ(failure(), "退出未完成: 任务 1 收尾失败: disk");

    execute("DROP TRIGGER fault");
    // The second quit still stays, but it leaves task 1 stored as interrupted, so the third finds
    // nothing unsaved.
    request_quit(*app);
    EXPECT_EQ(failure(), "退出未完成: 仍有录制结果未保存完成，请检查任务状态后重试");
    EXPECT_EQ(task(1)["status"], "interrupted");
    request_quit(*app);
    EXPECT_TRUE(exits());
}

TEST_F(Quitting, WithoutTheExitFlowStillClosesTheFilesAndAnswersEveryCommand) {
    edit_settings({{"segment_recording_enabled", true}});
    record(add_room({.live = true, .broadcast = endless_show()}));
    internet.route(harness::Douyin::host, harness::Douyin::api_path, [](auto& exchange) { exchange.stall(); });
    auto refresh = send("refresh_room", {{"roomId", 1}});
    // The stalled request must be under way before the restart, which then has to answer it with
    // an error instead of waiting for it.
    ASSERT_TRUE(eventually([&] { return app->douyin.queued() == 1; }));

    restart();
    EXPECT_FALSE(refresh.get());
    EXPECT_EQ(task(1)["status"], "completed");
    playable_frames(task(1)["segments"][0]["file_path"]);
}

}  // namespace
}  // namespace reelkeeper
