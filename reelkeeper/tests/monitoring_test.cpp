/*
 * Checks when monitored rooms are queried, when a recording starts, and what ends or delays the
 * monitoring. A test sets what Douyin shows, switches a room on through the program's commands,
 * and moves time on with `tick`. It then compares the count of queries, the tasks and the latest
 * news of the room or task. State on Douyin has to be set before the tick that should notice it.
 */
#include "engine.h"

namespace reelkeeper {
namespace {

class Monitoring : public Engine {
protected:
    // The mode is set before monitoring is switched on, so the room starts out under the right
    // one.
    Id watch(const char* mode, const harness::Douyin::Room& state = {}, const std::string& web_id = "1") {
        const Id room_id = add_room(state, web_id);
        call("set_room_auto_config", {{"roomId", room_id}, {"monitorMode", mode}});
        call("set_room_auto_record", {{"roomId", room_id}, {"enabled", true}});
        return room_id;
    }

    /// Expects the next query after exactly `delay`.
    void expect_check_after(std::chrono::seconds delay) {
        // Counts from here, so earlier queries do not matter. For a delay of 61s, the first 60
        // must pass without a query and the last tick must bring exactly one.
        const int before = douyin.queries();
        tick(delay - 1s);
        EXPECT_EQ(douyin.queries(), before) << "before " << delay.count();
        tick();
        EXPECT_EQ(douyin.queries(), before + 1) << "after " << delay.count();
    }

    // Waits for media first, so that the file has frames to play. The room goes offline before the
    // stream ends, or the next check would find it live and record it again.
    void end_show(Id task_id) {
        wait_for_media(task_id);
        douyin.set_room("1", {});
        show->interrupt(harness::Ending::clean);
        playable_frames(finished(task_id)["file_path"]);
    }

    // Declared before `on_air`, which takes its pointer from here.
    const std::shared_ptr<harness::Broadcast> show = endless_show();
    const harness::Douyin::Room on_air{.live = true, .broadcast = show};
};

TEST_F(Monitoring, ContinuousRecordsShowAfterShowUntilTheUserStops) {
    const Id room_id = watch("continuous");
    tick();
    douyin.set_room("1", on_air);
    expect_check_after(61s);
    EXPECT_EQ(task_news(), "auto_started: 检测到主播开播，已开始自动录制");

    const int queries = douyin.queries();
    tick(1h);
    EXPECT_EQ(douyin.queries(), queries) << "a room that records is not checked";
    end_show(1);
    EXPECT_EQ(room_news(), "enabled");

    douyin.set_room("1", on_air);
    tick();
    wait_for_media(2);
    // Stopping an automatic recording by hand also switches off the room's monitoring. Otherwise
    // the room, which is still on air, would get a third task within the next hour.
    EXPECT_EQ(call("stop_record", {{"taskId", 2}})["trigger"], "auto");
    EXPECT_EQ(room(room_id)["auto_record_enabled"], false);
    tick(1h);
    EXPECT_EQ(call("get_room_task_count", {{"roomId", room_id}}), 2);
}

TEST_F(Monitoring, RecordsTheNextShowWhileTheLastOneWaitsForItsConversions) {
    edit_settings({{"segment_recording_enabled", true}});
    const Id room_id = watch("continuous", on_air);
    tick();
    wait_for_media(1);
    douyin.set_room("1", {});
    show->interrupt(harness::Ending::clean);
    EXPECT_EQ(finished(1)["status"], "completed");
    // Conversions take turns across all rooms, so the parts of a show may wait long after it.
    execute("UPDATE record_segments SET conversion_state = 'queued'");
    douyin.set_room("1", on_air);
    tick();
    ASSERT_FALSE(task(2).is_null()) << room(room_id);
    call("stop_record", {{"taskId", 2}});

    // Starts a recording by hand and stops it again, which must work while the older parts still
    // wait.
    call("stop_record", {{"taskId", record(room_id)}});
    // The recordings have been stopped, but queued parts still count as work, so neither the room
    // nor the database may be taken away.
    EXPECT_EQ(refusal("delete_room", {{"id", room_id}, {"cascade", true}}), "该房间正在录制或结束处理中，请先停止录制");
    EXPECT_THAT(refusal("migrate_db_cmd", {{"newPath", (home / "new.db").text()}}), StartsWith("有任务正在录制"));
}

TEST_F(Monitoring, DailyTimeOpensAWindowThatEndsWithAShowOrByItself) {
    const Id room_id = add_room(on_air);
    // The format drops the seconds: at 09:30:40 this gives 12:30, which comes 2:59:20 later. So
    // the window is still closed after one hour and open after three.
    const std::string time = platform::format_time(platform::to_local(clock.wall() + 3h), "%H:%M");
    call("set_room_auto_schedule", {{"roomId", room_id}, {"dailyTime", time}});
    tick(1h);
    EXPECT_THAT(call("get_tasks"), IsEmpty());
    tick(2h);
    end_show(1);
    EXPECT_EQ(room_news(), "disabled: 自动录制已完成，本次监控已关闭");

    // Without a time the daily schedule is cleared, and the window is opened by hand instead. The
    // room is off the air, so nothing but the limit of six hours can close it.
    call("set_room_auto_schedule", {{"roomId", room_id}});
    call("set_room_auto_record", {{"roomId", room_id}, {"enabled", true}});
    tick(6h - 1s);
    EXPECT_EQ(room(room_id)["auto_record_enabled"], true);
    tick();
    EXPECT_EQ(room_news(), "window_expired: 自动录制监控时间已结束");
}

TEST_F(Monitoring, BacksOffAndWaitsHalfAnHourUnderARateLimitEvenAcrossARestart) {
    const Id room_id = watch("continuous");
    // Two failures, one for the tick below and one for the check 120s later. The wait then doubles
    // to 240s, and the 429 that ends it sets the half hour.
    douyin.refuse(500, 2);
    tick();
    EXPECT_THAT(room_news(), StartsWith("backoff: 开播检测失败，等待重试: "));
    expect_check_after(120s);
    douyin.refuse(429);
    expect_check_after(240s);
    EXPECT_THAT(room_news(), StartsWith("backoff: 开播检测受到限制，等待 30 分钟后重试: "));

    // None of the 30 minutes has passed yet, so the restarted program must still wait for all of
    // them.
    restart();
    expect_check_after(30min);
    EXPECT_TRUE(room(room_id)["auto_record_error"].is_null());
}

TEST_F(Monitoring, StoresNoSecretThatAReplyEchoes) {
    const Id room_id = watch("continuous");
    // The reply repeats the request's own cookie, which thus reaches the error text that is stored
    // for the room.
    internet.route(harness::Douyin::host, harness::Douyin::api_path, [](harness::Exchange& exchange) {
        exchange.reply(200, "blocked " + exchange.request().headers.first("Cookie").value());
    });
    tick();
    EXPECT_THAT(room(room_id)["auto_record_error"].get<std::string>(), EndsWith("blocked [认证信息已隐藏]"));
}

TEST_F(Monitoring, BacksOffAfterARecordingThatBroke) {
    // Live but without a broadcast, so the recording starts and then breaks.
    watch("continuous", {.live = true});
    tick();
    finished(1);
    EXPECT_EQ(room_news(), "backoff: 录制异常结束，等待重试；将重新获取直播地址");
    // Without an address the check itself fails, which leaves a different message than the broken
    // recording did.
    douyin.set_room("1", {.live = true, .address = ""});
    expect_check_after(120s);
    EXPECT_EQ(room_news(), "backoff: 开播检测失败，等待重试: 直播流地址为空，稍后重新检查");
}

TEST_F(Monitoring, PausesARoomWhoseRecordingCannotBeLaunched) {
    edit_settings({{"segment_recording_enabled", true}});
    // The home folder holds no programs, so FFmpeg cannot be found there.
    const harness::ScopedVariable path("PATH", home.path().text());
    watch("continuous", on_air);
    for (int pass = 0; pass < 3; ++pass) tick();

    EXPECT_EQ(room_news(), "paused: 自动录制无法启动，请处理后重新开启监控: ffmpeg 未找到");
    EXPECT_EQ(task_news(), "failed: 启动录制失败: ffmpeg 未找到");
    ASSERT_EQ(call("get_tasks").size(), 1U);
    EXPECT_EQ(task(1)["segments"][0]["status"], "failed");
    // The launch failed in the first of three ticks, two seconds before the present time.
    EXPECT_EQ(task(1)["segments"][0]["end_time"],
              platform::format_time(platform::to_utc(clock.wall() - 2s), "%Y-%m-%d %H:%M:%S"));
}

TEST_F(Monitoring, GivesEveryRoomItsTurnWhenThereAreMoreThanFitIntoAnInterval) {
    edit_settings({{"auto_check_interval_secs", 10}});
    constexpr std::size_t rooms = 14;
    for (std::size_t web_id = 0; web_id < rooms; ++web_id) watch("continuous", {}, std::to_string(web_id));
    for (std::size_t pass = 0; pass < rooms + 1; ++pass) tick();

    // Adding the 14 rooms made one request each, and the 15 ticks made one each, which gives 29.
    // The ticks must go through rooms 0 to 13 before they return to room 0, although its interval
    // of 10s is over sooner.
    const auto requests = internet.requests(harness::Douyin::api_path);
    ASSERT_EQ(requests.size(), 2 * rooms + 1);
    for (std::size_t pass = 0; pass <= rooms; ++pass)
        EXPECT_EQ(requests[rooms + pass].parameter("web_rid"), std::to_string(pass % rooms));
}

TEST_F(Monitoring, DropsACheckWhoseRoomWasSwitchedOffMeanwhile) {
    const Id room_id = watch("continuous", on_air);
    internet.route(harness::Douyin::host, harness::Douyin::api_path, [&](harness::Exchange& exchange) {
        // Switches the room off while its query is still being answered, so the reply comes too
        // late to start a task.
        call("set_room_auto_record", {{"roomId", room_id}, {"enabled", false}});
        exchange.reply(200, R"({"data":{"data":[{"status":2}]}})");
    });
    tick();
    EXPECT_EQ(room_news(), "disabled: 自动录制已关闭；正在进行的录制不会停止");
    EXPECT_THAT(call("get_tasks"), IsEmpty());
}

}  // namespace
}  // namespace reelkeeper
