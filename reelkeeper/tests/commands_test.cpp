/*
 * Drives the program as its front end does, by command name and JSON arguments, and checks the
 * answers together with their effects on settings, autostart, database and log. The fixture's
 * `call` expects success and `refusal` returns the error text. Several tests restart the
 * application, to show what was really stored and what the start itself puts right. The choice of
 * the data folder and the search for updates are tested by direct calls.
 */
#include <thread>

#include "commands/dispatcher.h"
#include "commands/updater.h"
#include "engine.h"
#include "flows/setup.h"
#include "platform/environment.h"

namespace reelkeeper {
namespace {

using Commands = Engine;
using DataHome = InHome;

TEST_F(Commands, RefuseUnknownNamesAndBadArguments) {
    // Names are case-sensitive. An unknown one is reported by the return value alone, and the
    // callback must not run.
    EXPECT_FALSE(dispatch_command(*app, "Get_rooms", "{}", [](auto) { ADD_FAILURE(); }));
    EXPECT_EQ(refusal("set_room_auto_record"),
              "invalid args `roomId` for command `set_room_auto_record`: command set_room_auto_record missing required "
              "key roomId");
    // Each row breaks one argument: a number as text, a fraction, 2^63, which is one more than a
    // signed 64-bit id can hold, a number for a flag, a negative recovery id and an unknown word.
    // The message must name the top-level key, even when the fault lies inside `newSettings`.
    for (const auto& [command, arguments, key] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"refresh_room", R"({"roomId":"12"})", "roomId"},
             {"refresh_room", R"({"roomId":12.5})", "roomId"},
             {"refresh_room", R"({"roomId":9223372036854775808})", "roomId"},
             {"delete_room", R"({"id":1,"cascade":1})", "cascade"},
             {"cancel_recording_recovery", R"({"roomId":1,"recoveryId":-1})", "recoveryId"},
             {"set_room_auto_config", R"({"roomId":1,"monitorMode":"always"})", "monitorMode"},
             {"save_settings_cmd", R"({"newSettings":{"proxy":1}})", "newSettings"}})
        EXPECT_THAT(refusal(command, Json::parse(arguments)),
                    StartsWith(fmt::format("invalid args `{}` for command `{}`: ", key, command)));
}

TEST_F(Commands, LeaveTheCallersThreadOnlyIfTheyMayWait) {
    const auto answering_thread = [&](std::string_view command) {
        std::promise<std::thread::id> promise;
        // The future is taken before the promise moves into the callback; afterwards `promise` has
        // no state left to give one.
        auto thread = promise.get_future();
        dispatch_command(*app, command, "",
                         [answer = std::move(promise)](auto) mutable { answer.set_value(std::this_thread::get_id()); });
        return thread.get();
    };
    // No arguments are given, because only the thread that answers matters, not whether the
    // command succeeds.
    EXPECT_EQ(answering_thread("delete_task"), std::this_thread::get_id());
    EXPECT_NE(answering_thread("stop_record"), std::this_thread::get_id());
}

TEST_F(Commands, AddRefreshAndDeleteRooms) {
    EXPECT_EQ(refusal("add_room", {{"url", harness::Douyin::link("404")}}), "API 返回的房间数据为空，直播间可能不存在");
    const Json id = add_room({});
    EXPECT_NE(refusal("start_record", {{"roomId", id}}), "success");
    douyin.set_room("1", {.nickname = "乙", .live = true});
    EXPECT_EQ(call("refresh_room", {{"roomId", id}})["anchor_name"], "乙");

    // A null `cascade` counts as not given, so the room stays and the user is told how many tasks
    // it holds.
    EXPECT_EQ(refusal("delete_room", {{"id", id}, {"cascade", nullptr}}), "该房间还有 1 个录制任务，请确认删除");
    EXPECT_TRUE(call("delete_room", {{"id", id}, {"cascade", true}}).is_null());
    EXPECT_EQ(refusal("refresh_room", {{"roomId", id}}), "Query returned no rows");
}

TEST_F(Commands, SaveSettingsThatHoldAtOnceButNeverMoveTheDatabase) {
    add_room({});
    // The move comes first, so that the `db_path` in the save below differs from the file in use.
    // The save must ignore it, or the next start would open another database.
    const Json moved = call("migrate_db_cmd", {{"newPath", (home / "new.db").text()}});
    const Json saved = call("save_settings_cmd", {{"newSettings",
                                                   {{"db_path", "elsewhere.db"},
                                                    {"cookie", "a=b"},
                                                    {"close_behavior", "tray"},
                                                    {"launch_on_startup", true},
                                                    {"api_log_enabled", true}}}});
    EXPECT_EQ(saved["db_path"], moved);
    EXPECT_EQ(app->lifecycle.close_behavior, CloseBehavior::tray);
    // The first room was added before the log was switched on, so this one writes its first line,
    // which shows that the setting holds without a restart.
    add_room({});
    EXPECT_EQ(call("get_recording_log_info")["directory"], log_folder.text());
    EXPECT_EQ(json_lines(log_folder / "douyin-api.log").at(0)["source"], "添加房间");

    // The exchange shows that the save had set the entry, and clears it again, so that only the
    // start can be what puts it back.
    EXPECT_TRUE(shell.autostart.exchange(false));
    restart();
    EXPECT_TRUE(shell.autostart);
    EXPECT_EQ(call("get_settings_cmd"), saved);
    // Both rooms are there after the restart: the first was carried over by the move, the second
    // was written to the moved database.
    EXPECT_EQ(call("get_rooms").size(), 2U);
}

TEST_F(Commands, SetTheAutostartEntryBackWhenSavingFails) {
    const Json arguments{{"newSettings", {{"launch_on_startup", true}}}};
    // A folder in the place of the settings file makes the final replacement fail, after the
    // autostart entry has been set.
    must(platform::create_folder(must(settings_path())));
    EXPECT_THAT(refusal("save_settings_cmd", arguments), StartsWith("替换设置文件失败: "));
    EXPECT_FALSE(shell.autostart);

    shell.autostart_locked = true;
    // With the entry locked, neither the change nor its undoing works, and the user must hear of
    // both.
    EXPECT_EQ(refusal("save_settings_cmd", arguments),
              "设置系统自启动失败: locked；恢复原有自启动状态也失败: locked，请检查系统启动项后重试");
    restart();
    // The failed synchronization does not keep the program from starting; it is kept as a message
    // for the front end.
    EXPECT_EQ(call("get_lifecycle_status")["message"], "同步系统自启动设置失败: locked");
    EXPECT_EQ(call("is_autostart_available"), true);
}

TEST_F(Commands, SeeWhatTheStartRepaired) {
    add_room({});
    // The row stands for a recording that was cut off: it says 'recording', but no process belongs
    // to it.
    execute("INSERT INTO record_tasks (room_id, status) VALUES (1, 'recording')");
    call("set_room_auto_record", {{"roomId", 1}, {"enabled", true}});
    // The application is gone before the clock moves, so the running program cannot close the
    // window itself. 7 hours exceed the default window of 6, and the start has to switch
    // monitoring off.
    app.reset();
    clock.advance(7h);
    restart();
    EXPECT_EQ(task(1)["status"], "failed");
    EXPECT_EQ(room(1)["auto_record_enabled"], false);
}

TEST_F(DataHome, LiesBesideTheInstallationUnlessItCannotBeMade) {
    // Unset for this test, so that a value found later must come from `prepare_data_home`.
    const harness::ScopedVariable user("USERNAME", "甲"), temp("TEMP", {}), tmp("TMP", {}),
        view("WEBVIEW2_USER_DATA_FOLDER", {});
    must(platform::write_file(home / "file", ""));
    // A file cannot hold a folder, so nothing can be made here, and the environment must stay as
    // it was.
    EXPECT_FALSE(prepare_data_home(home / "file" / "bin" / "reelkeeper"));
    EXPECT_FALSE(platform::environment("TEMP"));

    // The folder is built next to `bin`, with one level for the user name, so that users of one
    // installation do not share their data. `settings_dir` follows it from then on.
    const Path expected = home / "用户数据" / "甲" / "抖音";
    EXPECT_EQ(prepare_data_home(home / "bin" / "reelkeeper"), expected);
    EXPECT_EQ(must(settings_dir()), expected / ".reelkeeper");
    EXPECT_TRUE(platform::is_folder(platform::environment("TEMP").value_or("")));
}

TEST(Update, IsAReleaseWithAHigherSemanticVersion) {
    // Spaces and one leading "v" are dropped, and the parts compare as numbers: 10 is more than 9,
    // though "10" sorts before "9" as text.
    EXPECT_EQ(newer_version(" v0.10.0 ", "0.9.15"), "0.10.0");
    // A build suffix on an otherwise equal version counts as newer here.
    EXPECT_EQ(newer_version("0.9.15+build.7", "0.9.15"), "0.9.15+build.7");
    // Not newer, a prerelease, or malformed: 0.9.2 is lower because 2 is less than 15, and a
    // leading zero, a missing part, an empty build suffix or a second "v" is no version.
    for (const char* tag : {"V0.9.15", "0.9.2", "1.0.0-rc.1", "vv1.0.0", "01.0.0", "1.0", "1.0.0+", "release-1", ""})
        EXPECT_EQ(newer_version(tag, "0.9.15"), std::nullopt) << tag;
}

TEST_F(Commands, AskForUpdatesOnlyWhenWantedAndOfAKnownOwner) {
    const AppSettings wanted{.notify_updates = true};
    EXPECT_TRUE(call("check_for_update").is_null());
    // Either condition alone is not enough, and in both cases no request may leave the program.
    EXPECT_FALSE(must(fetch_update("us", {}, clock)));
    EXPECT_FALSE(must(fetch_update("", wanted, clock)));
    EXPECT_THAT(internet.requests(), IsEmpty());

    // Gives one text for every ending: the update as JSON, "null" for no update, or the error.
    const auto outcome = [&](int status, const char* body) {
        internet.route("api.github.com", "/repos/us/reelkeeper/releases/latest",
                       [=](harness::Exchange& exchange) { exchange.reply(status, body); });
        const auto update = fetch_update("us", wanted, clock);
        return update ? json_text(*update) : update.error();
    };
    EXPECT_THAT(
        outcome(200, R"({"tag_name":"v99.0.0"})"),
        EndsWith(R"("latest_version":"99.0.0","release_url":"https://github.com/us/reelkeeper/releases/latest"})"));
    EXPECT_EQ(outcome(200, R"({"tag_name":"v99.0.0","prerelease":true})"), "null");
    // A repository without a release answers 404, which means no update and not a failure, unlike
    // the 403 below.
    EXPECT_EQ(outcome(404, ""), "null");
    EXPECT_EQ(outcome(403, ""), "GitHub 最新版本接口返回 HTTP 403 Forbidden");
    EXPECT_THAT(outcome(200, "{}"), StartsWith("解析 GitHub 最新版本失败: "));
}

}  // namespace
}  // namespace reelkeeper
