#include "engine.h"
#include "platform/environment.h"

namespace reelkeeper {
namespace {

using harness::Broadcast;
using harness::Douyin;
using harness::Ending;

class Recording : public Engine {
protected:
    /// Records a show that ends by itself after `flv`.
    Json record_whole(const std::string& flv) {
        // In the tests that look, the room is found offline after this show, which is why its end
        // is reported as stream_ended and not as interrupted.
        const Id room_id = add_room({.live = true, .broadcast = std::make_shared<Broadcast>(flv), .last_viewer = true});
        return finished(call("start_record", {{"roomId", room_id}})["id"]);
    }

    // Decodes the source in the same way as a recording, so that the two lists of frames can be
    // compared directly.
    std::vector<std::string> frames_of(const std::string& flv) {
        must(platform::write_file(home / "source.flv", flv));
        return playable_frames((home / "source.flv").text());
    }
};

TEST_F(Recording, StartsAndStopsByHand) {
    // The slash would split the folder name, so it turns into "_", while the percent sign stays:
    // "a/100%" in room 1 gives "a_100%_1".
    const Id room_id = add_room({.nickname = "a/100%", .live = true, .broadcast = endless_show()});
    const Id task_id = record(room_id);
    EXPECT_EQ(room_news(), "state_changed");
    // While the task runs, a second start and the commands that would remove, convert or move its
    // data are refused.
    EXPECT_EQ(refusal("start_record", {{"roomId", room_id}}), "该直播间已经在录制或结束处理中");
    EXPECT_EQ(refusal("delete_room", {{"id", room_id}, {"cascade", true}}), "该房间正在录制或结束处理中，请先停止录制");
    EXPECT_EQ(refusal("delete_task", {{"id", task_id}}), "该任务正在录制或结束处理中，请先停止录制");
    EXPECT_EQ(refusal("convert_to_mp4", {{"taskId", task_id}}), "录制或转换尚未结束，请稍后再试");
    EXPECT_THAT(refusal("migrate_db_cmd", {{"newPath", (home / "new.db").text()}}), StartsWith("有任务正在录制"));

    // Counted before the first stop, to show later that a stop by hand is settled without asking
    // Douyin whether the show is still live.
    const int queries = douyin.queries();
    // Two stops of one task overlap here. Both callers must get the same finished task, whichever
    // request arrives first.
    auto second_stop = send("stop_record", {{"taskId", task_id}});
    const Json stopped = call("stop_record", {{"taskId", task_id}});
    EXPECT_EQ(Json::parse(must(second_stop.get())), stopped);
    EXPECT_EQ(stopped["status"], "completed");
    EXPECT_EQ(task_news(), "manual_stop: 录制已停止");
    EXPECT_EQ(douyin.queries(), queries);

    const std::string file = stopped["file_path"];
    EXPECT_THAT(file, StartsWith((home / "DouyinRecordings" / "a_100%_1" / "a_100%_1_").text()));
    // The stored size is that of the file after FFmpeg has closed it.
    EXPECT_EQ(stopped["file_size"], content_of(file).size());
    playable_frames(file);
}

TEST_F(Recording, CompletesWithEveryFrameWhenTheShowEnds) {
    edit_settings({{"auto_convert_mp4", true}});
    const std::string flv = harness::make_flv();
    const Json done = record_whole(flv);
    EXPECT_EQ(task_news(), "stream_ended: 直播已结束，录制已完成");
    EXPECT_EQ(room(1)["is_live"], false);

    const Path mp4 = done["file_path"].get<std::string>();
    EXPECT_EQ(mp4.extension(), ".mp4");
    // The MP4 is alone in its folder, so neither the FLV nor a temporary file is left behind.
    EXPECT_THAT(names_in(mp4.parent()), ElementsAre(mp4.name()));
    EXPECT_EQ(playable_frames(mp4.text()), frames_of(flv));
}

TEST_F(Recording, IsInterruptedUnlessTheRoomIsFoundOffline) {
    edit_settings({{"auto_convert_mp4", true}});
    const auto show = endless_show();
    const Id room_id = add_room({.live = true, .broadcast = show});
    Id task_id = record(room_id);
    show->interrupt(Ending::cut);
    // Automatic conversion is on, but an interrupted recording keeps its FLV.
    EXPECT_THAT(finished(task_id)["file_path"].get<std::string>(), EndsWith(".flv"));
    EXPECT_EQ(task_news(), "interrupted: 录制进程已结束，但主播仍在直播");

    task_id = record(room_id);
    // The refusal has to be in place before the stream ends, because the room is looked up right
    // after FFmpeg exits. Even a clean end of the stream does not count as the end of the show
    // when that lookup fails.
    douyin.refuse(500);
    show->interrupt(Ending::clean);
    playable_frames(finished(task_id)["file_path"]);
    EXPECT_THAT(task_news(), StartsWith("interrupted: 录制进程已结束，但无法确认直播状态: 抖音 API 返回错误"));
}

TEST_F(Recording, DoesNotStartWithoutAStream) {
    const Json arguments{{"roomId", add_room({})}};
    EXPECT_EQ(refusal("start_record", arguments), "主播未开播，任务已创建但未开始录制");
    // The refused start has left task 1 behind, and stopping a task that has not begun leaves it
    // waiting.
    EXPECT_EQ(call("stop_record", {{"taskId", 1}})["status"], "waiting");

    // A local path in place of a stream is turned down like an empty address, so FFmpeg is not
    // given the settings file to read.
    douyin.set_room("1", {.live = true, .address = "file:" + must(settings_path()).text()});
    EXPECT_EQ(refusal("start_record", arguments), "直播流地址为空，稍后重新检查");

    // A live room without a broadcast lets the task start, but no media arrives, so it ends as
    // failed.
    douyin.set_room("1", {.live = true});
    EXPECT_EQ(finished(call("start_record", arguments)["id"])["status"], "failed");
    EXPECT_EQ(task_news(), "failed: 录制已结束，但没有生成有效文件");
}

TEST_F(Recording, LosesNoFrameBetweenSegmentsOrInTheirMp4Copies) {
    // Parts of one minute cut a show of 130 seconds into three: 60, 60 and 10 seconds.
    edit_settings({{"segment_recording_enabled", true}, {"segment_duration_minutes", 1}, {"auto_convert_mp4", true}});
    const std::string flv = harness::make_flv({.seconds = 130, .frame_rate = 2, .keyframe_every = 4});
    // A segmented task has no file of its own; the paths belong to its segments.
    EXPECT_TRUE(record_whole(flv)["file_path"].is_null());
    // Conversions go on after the task has finished, so the paths are read once the engine is
    // idle.
    ASSERT_TRUE(app->lifecycle.wait_until_idle({}));

    const Json done = task(1);
    ASSERT_EQ(done["segments"].size(), 3U);
    std::vector<std::string> frames;
    std::size_t size = 0;
    for (const Json& segment : done["segments"]) {
        const Path file = segment["file_path"].get<std::string>();
        EXPECT_EQ(file.extension(), ".mp4");
        EXPECT_FALSE(platform::exists(file.with_extension(".flv"))) << segment;
        EXPECT_EQ(segment["status"], "completed");
        std::ranges::copy(playable_frames(file.text()), std::back_inserter(frames));
        size += content_of(file).size();
    }
    // The frames of the parts, joined in order, must equal those of the source, so a frame lost or
    // repeated at a cut would show.
    EXPECT_EQ(frames, frames_of(flv));
    EXPECT_EQ(done["file_size"], size);
    EXPECT_EQ(done["segments"][0]["end_time"], done["segments"][1]["start_time"]);
}

TEST_F(Recording, FollowsItsSegmentsAndTheSettingsWhileItRuns) {
    // The long read timeout keeps FFmpeg running on the stalled connection; the 20 seconds seen in
    // the default command line could end it in the middle of the test.
    edit_settings(
        {{"segment_recording_enabled", true}, {"segment_duration_minutes", 1}, {"ffmpeg_rw_timeout_secs", 3600}});
    // 90 seconds fill the first part and leave the second open with 30 seconds in it when the
    // stream stalls.
    const auto show = std::make_shared<Broadcast>(harness::make_flv({.seconds = 90, .frame_rate = 2}),
                                                  harness::Playback{.ending = Ending::stall});
    call("start_record", {{"roomId", add_room({.live = true, .broadcast = show})}});
    // Each look moves the clock on and then takes the first segment from the latest event, so it
    // waits for that part to change while the recording runs.
    const auto first_part_has = [&](const char* key, const auto& matcher) {
        return eventually([&] {
            tick();
            const auto events = shell.events("recording-segments-changed");
            return !events.empty() && testing::Value(events.back()["segments"][0][key].get<std::string>(), matcher);
        });
    };
    EXPECT_TRUE(first_part_has("status", testing::Eq("completed")));
    EXPECT_EQ(refusal("delete_segment", {{"segmentId", 2}}), "正在录制或转换，暂时不能删除记录");
    // Part 1 was completed before the setting changed, and it is still converted, so the settings
    // are read again during a recording.
    edit_settings({{"auto_convert_mp4", true}});
    EXPECT_TRUE(first_part_has("file_path", EndsWith("_part001.mp4")));
    EXPECT_EQ(task(1)["segments"][1]["status"], "recording");

    app->recorder.request_process_stop(1);  // On a silent connection FFmpeg may not get round to "q".
    // Ticking lets the time limit for a normal stop run out if FFmpeg does not react.
    EXPECT_TRUE(eventually([&] { return tick(), !app->recorder.is_process_running(1); }));
}

TEST_F(Recording, ReconnectsWithinOneFileWhenAskedTo) {
    edit_settings({{"ffmpeg_reconnect_enabled", true}});
    const auto show = endless_show();
    const Id room_id = add_room({.live = true, .address = "http://flaky.example/live"});
    // The first request gets a 503, one of the codes that FFmpeg is told to retry, and the next
    // one gets the show. The counter is shared because an atomic cannot be copied along with the
    // handler.
    internet.route("flaky.example", "/live", [show, tries = std::make_shared<std::atomic<int>>()](auto& exchange) {
        if (++*tries == 1) return exchange.reply(503);
        show->serve(exchange);
    });
    playable_frames(call("stop_record", {{"taskId", record(room_id)}})["file_path"]);
    // Two requests for one task: FFmpeg itself came back, and no new recording was started.
    EXPECT_EQ(internet.requests("/live").size(), 2U);
}

TEST_F(Recording, GoesThroughTheProxyAndLeavesNoSecretInAnyFile) {
    harness::Internet proxy;
    // The proxy has a certificate authority of its own, which has to be trusted before connections
    // through it can be verified.
    const harness::ScopedVariable trust("SSL_CERT_FILE", proxy.authority_file().text());
    Douyin site_behind_proxy(proxy);
    const auto show = endless_show();
    site_behind_proxy.set_room("1", {.live = true, .broadcast = show});
    call("save_settings_cmd", {{"newSettings",
                                {{"proxy", fmt::format("me:hunter2@127.0.0.1:{}", proxy.port())},
                                 {"cookie", "sessionid=c00kie"},
                                 {"api_log_enabled", true}}}});
    // The room is added after the proxy is set, so even its first lookup must go through the
    // proxy.
    const Id room_id = call("add_room", {{"url", Douyin::link("1")}})["id"];
    const Id task_id = record(room_id);
    // The room stays live but its stream can no longer be opened, which makes the next recording
    // fail with the address in FFmpeg's message.
    site_behind_proxy.set_room("1", {.live = true});
    show->interrupt(Ending::reset);
    finished(task_id);
    // FFmpeg quotes the address that it cannot open.
    finished(call("start_record", {{"roomId", room_id}})["id"]);
    EXPECT_THAT(internet.requests(), IsEmpty());
    // Closes the engine before its log files are read.
    app.reset();

    // The host remains in the log for diagnosis, while the rest of the address is replaced.
    EXPECT_THAT(content_of(log_folder / "recorder.log"), HasSubstr("http://pull.douyin.example/[链接已隐藏]"));
    EXPECT_THAT(content_of(log_folder / "douyin-api.log"), HasSubstr("http://pull.douyin.example/[链接已隐藏]"));
    for (const Path& file : harness::files_under(home.path()))
        for (const char* secret : {"hunter2", "c00kie", Douyin::ttwid_prefix, Douyin::stream_signature})
            EXPECT_FALSE(content_of(file).contains(secret)) << secret << " in " << file.text();
}

TEST_F(Recording, NeverGoesAroundTheProxy) {
    harness::Internet proxy;
    const harness::ScopedVariable trust("SSL_CERT_FILE", proxy.authority_file().text());
    // Takes the place of a server reached directly. Its count of connections must still be zero at
    // the end.
    const harness::Listener elsewhere;
    Douyin site_behind_proxy(proxy);
    const auto show = endless_show();
    const std::string rtmp = fmt::format("rtmp://127.0.0.1:{}/live/1", elsewhere.port());
    // The room also offers an RTMP address, which an HTTP proxy setting in FFmpeg does not cover.
    // The recording has to choose the HTTP stream.
    site_behind_proxy.set_room("1", {.live = true, .broadcast = show, .more_addresses = {{"ORIGIN", rtmp}}});
    call("save_settings_cmd", {{"newSettings", {{"proxy", fmt::format("127.0.0.1:{}", proxy.port())}}}});
    const Id room_id = call("add_room", {{"url", Douyin::link("1")}})["id"];
    const Id task_id = call("start_record", {{"roomId", room_id}})["id"];
    // Waits for either outcome, so a direct connection ends the wait too and is caught by the
    // checks that follow.
    ASSERT_TRUE(eventually([&] { return show->viewers() > 0 || elsewhere.connections() > 0; }));
    EXPECT_THAT(proxy.requests("/stream/1"), Not(IsEmpty()));
    call("stop_record", {{"taskId", task_id}});

    // FFmpeg takes an "https://" proxy for none at all.
    const std::string refused =
        "FFmpeg 不支持 HTTPS 代理，会绕过代理直连直播流，因此没有开始录制。请在设置中改用 HTTP 代理，"
        "代理地址填写为 主机:端口，例如 127.0.0.1:8080";
    site_behind_proxy.set_room("1", {.live = true, .address = fmt::format("http://127.0.0.1:{}/1", elsewhere.port())});
    call("save_settings_cmd", {{"newSettings", {{"proxy", fmt::format("https://localhost:{}", proxy.port())}}}});
    EXPECT_EQ(refusal("start_record", {{"roomId", room_id}}), refused);
    call("set_room_auto_config", {{"roomId", room_id}, {"monitorMode", "continuous"}});
    call("set_room_auto_record", {{"roomId", room_id}, {"enabled", true}});
    // Automatic recording meets the same refusal and pauses with the reason, instead of trying
    // again and again.
    EXPECT_TRUE(eventually([&] {
        return tick(), room_news() == "paused: 自动录制无法启动，请处理后重新开启监控: " + refused;
    })) << room_news();

    EXPECT_EQ(elsewhere.connections(), 0);
    // The one connection is that of the first recording, and the single task below shows that the
    // refused starts created none.
    EXPECT_EQ(show->connections(), 1);
    EXPECT_THAT(internet.requests(), IsEmpty());
    EXPECT_EQ(call("get_tasks").size(), 1U);
}

TEST_F(Recording, KillsAChildThatIgnoresTheStopCommand) {
    // The copy is named like FFmpeg and its folder comes first in PATH, so the recorder finds it
    // before the real program.
    const Path impostor = home / fmt::format("ffmpeg{}", platform::executable_suffix);
    must(platform::write_file(impostor, content_of(harness::helper_program("deaf_ffmpeg"))));
    must(platform::make_executable(impostor));
    // On Windows the copy needs the rest of the search path, and its own folder, to find its libraries.
    const char separator = platform::native_path_style == platform::PathStyle::windows ? ';' : ':';
    const harness::ScopedVariable path("PATH", home.path().text() + separator +
                                                   harness::helper_program("deaf_ffmpeg").parent().text() + separator +
                                                   platform::environment("PATH").value_or(""));

    // Sent without waiting, because the answer comes only after the clock has passed the limit of
    // 10 seconds.
    auto stopping = send("stop_record", {{"taskId", record(add_room({.live = true}))}});
    ASSERT_TRUE(eventually([&] { return clock.has_waiter(10s, 10s); }));
    tick(10s);
    const Json stopped = Json::parse(must(stopping.get()));
    EXPECT_EQ(task_news(), "interrupted: 录制未能正常收尾，已强制停止并保留现有文件，末尾可能不完整");
    // The text that the killed program had written is kept as it was.
    EXPECT_EQ(content_of(stopped["file_path"].get<std::string>()), "FLV, unfinished");
    EXPECT_THAT(content_of(log_folder / "recorder.log"), HasSubstr("FFmpeg 正常收尾超时（10 秒）"));
}

TEST_F(Recording, ClosesItsTaskEvenWhenFinalizingFails) {
    edit_settings({{"segment_recording_enabled", true}});
    const Id room_id = add_room({.live = true, .broadcast = endless_show()});
    const Id task_id = record(room_id);
    const Path manifest = task(task_id)["segment_output"]["manifest_path"].get<std::string>();
    // Adds a line that is no valid entry to the segment list, so reading the list fails when the
    // task is finalized.
    must(must(platform::File::open(manifest, platform::File::Mode::append)).write(std::string(500, 'x') + "\n"));

    EXPECT_EQ(refusal("stop_record", {{"taskId", task_id}}), "分段清单格式无效");
    EXPECT_EQ(task_news(), "interrupted: 分段清单格式无效");
    EXPECT_EQ(task(task_id)["segments"][0]["status"], "interrupted");
    playable_frames(task(task_id)["segments"][0]["file_path"]);
    // The failed stop must not leave the room marked as busy, so a new recording can start.
    record(room_id);
}

TEST_F(Recording, StopFinalizesATaskThatHasNoProcess) {
    add_room({});
    must(platform::write_file(home / "a.flv", "media"));
    // The row is written straight to the database, which gives a task that claims to be recording
    // although no process belongs to it.
    must(app->database.lock()->execute(
        "INSERT INTO record_tasks (room_id, status, file_path) VALUES (1, 'recording', ?1)",
        {(home / "a.flv").text()}));
    // The size is measured from the file, the 5 bytes of "media".
    EXPECT_EQ(call("stop_record", {{"taskId", 1}})["file_size"], 5);
    EXPECT_EQ(task_news(), "interrupted: 录制结束时发生异常，已保留现有文件，请检查末尾是否完整");
}

TEST_F(Recording, ConvertsOnRequestButNeverOverAnotherFile) {
    const Path flv = record_whole(harness::make_flv())["file_path"].get<std::string>();
    const Path mp4 = flv.with_extension(".mp4");
    must(platform::write_file(mp4, "the user's"));
    EXPECT_EQ(refusal("convert_to_mp4", {{"taskId", 1}}), "同名 MP4 已存在，已保留 FLV，请先处理同名文件再重试");
    // A refused conversion leaves the task completed and both files untouched, so it can be
    // repeated once the name is free.
    EXPECT_EQ(task(1)["status"], "completed");
    EXPECT_EQ(content_of(mp4), "the user's");

    must(platform::remove_file(mp4));
    EXPECT_EQ(call("convert_to_mp4", {{"taskId", 1}}), mp4.text());
    EXPECT_EQ(task_news(), "conversion_finished");
    EXPECT_EQ(task(1)["status"], "completed");
    EXPECT_THAT(names_in(mp4.parent()), ElementsAre(mp4.name()));
    playable_frames(task(1)["file_path"]);
    // The FLV was removed after the conversion, so there is nothing left to convert.
    EXPECT_EQ(refusal("convert_to_mp4", {{"taskId", 1}}), "找不到可转换的 FLV 文件");
}

TEST_F(Recording, ConvertsAndHidesSingleSegmentsOnRequest) {
    edit_settings({{"segment_recording_enabled", true}});
    record_whole(harness::make_flv());
    // A task in segments has no single file, so the caller must name the segment.
    EXPECT_EQ(refusal("convert_to_mp4", {{"taskId", 1}}), "请选择具体分段进行转换");
    const std::string mp4 = call("convert_segment_to_mp4", {{"segmentId", 1}});
    EXPECT_EQ(refusal("convert_segment_to_mp4", {{"segmentId", 1}}), "该分段正在录制、转换中，或没有可转换的 FLV 文件");

    call("delete_segment", {{"segmentId", 1}});
    // The segment is still listed, only marked as deleted.
    EXPECT_EQ(shell.events("recording-segments-changed").back()["segments"][0]["deleted"], true);
    call("delete_task", {{"id", 1}});
    EXPECT_THAT(call("get_tasks"), IsEmpty());
    // Deleting the records of the segment and of the task leaves the media on disk.
    playable_frames(mp4);
}

TEST_F(Recording, KeepsTheFlvWhenThePictureSizeChanged) {
    edit_settings({{"auto_convert_mp4", true}});
    // Joins two shows of different picture sizes into one FLV, a change that an MP4 made by
    // copying may not carry.
    auto flv = harness::Flv::parse(harness::make_flv({.seconds = 8}));
    flv.append(harness::Flv::parse(harness::make_flv({.width = 320, .height = 180})), 8200);
    const Path mp4 = record_whole(flv.bytes())["file_path"].get<std::string>();
    EXPECT_EQ(mp4.extension(), ".mp4");
    EXPECT_THAT(task_news(), StartsWith("stream_ended: MP4 已保存，原 FLV 删除失败: "));
    // The task now points to the MP4, but the FLV beside it still has the frames of both shows.
    EXPECT_EQ(playable_frames(mp4.with_extension(".flv").text()).size(), 110U);
}

}  // namespace
}  // namespace reelkeeper
