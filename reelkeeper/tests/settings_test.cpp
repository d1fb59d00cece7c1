/*
 * Checks how settings are read, validated and saved. Parsing fills in defaults for absent fields
 * and refuses malformed text as a whole; validation then checks ranges, and saving validates
 * before it replaces the file. Loading turns a failed read into the defaults, so the tests call
 * the reading function directly when they need the error.
 */
#include "home.h"

namespace reelkeeper {
namespace {

using Settings = InHome;

TEST_F(Settings, TakeDefaultsForWhatIsAbsent) {
    EXPECT_EQ(load_settings().recordings_dir, (home / "DouyinRecordings").text());
    EXPECT_EQ(must(database_path()), home / ".reelkeeper" / "reelkeeper.db");
    // Loading settings and asking for the database path must not create a file or folder.
    EXPECT_THAT(names_in(home.path()), IsEmpty());

    // The difference is a JSON patch with one entry per changed value, so its size counts the
    // fields that left their defaults.
    const auto differences = [](std::string_view text) {
        return Json::diff(Json::parse(json_text(default_settings())),
                          Json::parse(json_text(must(parse_settings(text)))));
    };
    // Unknown names are ignored, even when they occur twice or hold repeated names themselves.
    for (const char* text :
         {"{}", R"({"quality":"hd1"})", R"({"quality":null})", R"({"x":{"proxy":1,"proxy":2},"x":1})"})
        EXPECT_EQ(differences(text).size(), 0U) << text;
    // A count of 0 is read as it stands, because the range is checked by `validate_settings` and
    // not by the parser.
    for (const char* text :
         {R"({"quality":" HD1 "})", R"(["p"])", R"({"close_behavior":{"tray":null}})", R"({"log_backup_count":0})"})
        EXPECT_EQ(differences(text).size(), 1U) << text;
}

TEST_F(Settings, FallBackWholeWhenTheFileIsDamagedAndLeaveItAlone) {
    edit_settings(Json::object());
    // One bad field spoils the file: the valid proxy beside a null cookie is not kept either.
    // 4294967296 is one more than 32 bits hold, 2.0 is not written as an integer, and the run of
    // brackets must end in an error rather than exhaust the stack.
    for (const std::string& text : std::vector<std::string>{
             "", "7", R"({"proxy":"a"} x)", "\xEF\xBB\xBF{\"proxy\":\"a\"}", "{\"proxy\":\"\xFF\"}",
             R"({"proxy":"a","proxy":"a"})", R"({"proxy":"a","cookie":null})", R"({"close_behavior":"Tray"})",
             R"({"proxy":"a","segment_duration_minutes":-1})", R"({"segment_duration_minutes":4294967296})",
             R"({"log_backup_count":2.0})", std::string(100'000, '[')}) {
        must(platform::write_file(must(settings_path()), text));
        EXPECT_THAT(error_of(read_settings_file(must(settings_path()))), StartsWith("读取设置失败: ")) << text;
        EXPECT_TRUE(load_settings() == default_settings()) << text;
        // The damaged file keeps its bytes, so the user can still mend it by hand.
        EXPECT_EQ(content_of(must(settings_path())), text);
    }
}

TEST_F(Settings, AreSavedInOrderWithTheirSecretsProtected) {
    const AppSettings settings{.proxy = "http://u:hunter2@h:1", .cookie = "sessionid=c00kie", .quality = Quality::sd};
    EXPECT_EQ(must(save_settings_file(settings, must(settings_path()))), "");
    // The ordered form also compares the sequence of the fields, which a plain `Json` would sort
    // by name.
    EXPECT_EQ(OrderedJson(load_settings()), OrderedJson(settings));

    const std::string text = content_of(must(settings_path()));
    EXPECT_THAT(text, StartsWith("{\n  \"proxy\": \""));
    EXPECT_THAT(text, EndsWith(",\n  \"api_log_backup_count\": 4\n}"));
    EXPECT_EQ(Json::parse(text).size(), 29U);
    EXPECT_THAT(text, Not(testing::AnyOf(HasSubstr("hunter2"), HasSubstr("c00kie"))));
    // No temporary file may be left beside the settings.
    EXPECT_THAT(names_in(must(settings_dir())), ElementsAre("settings.json"));
}

TEST_F(Settings, AreValidatedAtBothBounds) {
    struct Range {
        const char* key;
        int least, most;
        const char* error;
    };
    for (const Range& range : std::vector<Range>{
             {"recording_recovery_timeout_secs", 10, 3600, "最长恢复时间必须为 10 到 3600 秒的整数"},
             {"ffmpeg_rw_timeout_secs", 1, 3600, "网络读写超时必须在 1 到 3600 秒之间"},
             {"ffmpeg_reconnect_delay_max_secs", 1, 3600, "单次重连等待阈值必须在 1 到 3600 秒之间"},
             {"ffmpeg_reconnect_delay_total_max_secs", 1, 3600, "累计重连等待阈值必须在 1 到 3600 秒之间"},
             {"ffmpeg_reconnect_max_retries", 1, 100, "重连次数限制必须在 1 到 100 次之间"},
             {"api_log_max_size_mib", 1, 1024, "单个接口日志大小必须在 1 到 1024 MiB 之间"},
             {"api_log_backup_count", 1, 100, "接口日志历史保留份数必须在 1 到 100 之间"},
             {"log_max_size_mib", 1, 1024, "单个日志大小必须在 1 到 1024 MiB 之间"},
             {"log_backup_count", 1, 100, "历史日志保留份数必须在 1 到 100 之间"},
             {"auto_check_interval_secs", 10, 3600, "自动录制检测间隔必须在 10 到 3600 秒之间"},
             {"auto_monitor_window_hours", 1, 24, "自动录制检测窗口必须在 1 到 24 小时之间"}}) {
        // Tries both sides of each bound: for 10 to 3600 the values are 9, 10, 3600 and 3601, and
        // only the middle two pass.
        const auto verdict = [&](int value) {
            return error_of(validate_settings(must(parse_settings(Json{{range.key, value}}.dump()))));
        };
        EXPECT_THAT(
            (std::vector{verdict(range.least - 1), verdict(range.least), verdict(range.most), verdict(range.most + 1)}),
            ElementsAre(range.error, "success", "success", range.error));
    }
}

TEST_F(Settings, LeaveNoTraceWhenSavingFails) {
    const Path file = home / "settings.json";
    EXPECT_EQ(error_of(save_settings_file({.segment_duration_minutes = 0}, file)), "分段时长必须为正整数分钟");
    // A folder in the place of the file lets validation pass and makes the final replacement fail.
    // The listing below then shows that no temporary file stays behind.
    must(platform::create_folder(file));
    EXPECT_THAT(error_of(save_settings_file({}, file)), StartsWith("替换设置文件失败: "));
    EXPECT_THAT(names_in(home.path()), ElementsAre("settings.json"));
}

}  // namespace
}  // namespace reelkeeper
