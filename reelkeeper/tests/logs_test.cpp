#include "home.h"
#include "store/recording_log.h"
#include "store/redaction.h"

namespace reelkeeper {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(Redaction, CutsAtCredentialsAndReducesAddressesToTheirHost) {
    for (const auto& [text, safe] :
         Cases{{"Cookie: a=b", "[认证信息已隐藏]"},
               {"tokens: 3, the token expired, Bearer", "tokens: 3, the token expired, Bearer"},
               {"x_'Secret'\u3000=\t1", "x_'[认证信息已隐藏]"},
               {"use Bearer abc", "use [认证信息已隐藏]"},
               {"at HTTPS://u:p@Example.com:8/a?k=1 and <rtmp://h/x>",
                "at https://example.com/[链接已隐藏] and <rtmp://h/[链接已隐藏]>"},
               {"http://h/a ; password=1", "http://h/[链接已隐藏] ; [认证信息已隐藏]"},
               {"://x http://[bad", "[链接已隐藏] [链接已隐藏]"},
               {"a\r\n\ntoken=1\r\nb\n", "a\n\n[认证信息已隐藏]\nb"},
               {"解析失败 (响应: {private})", "解析失败"},
               {std::string(16383, 'a') + "中", std::string(16383, 'a') + "…[过长内容已截断]"}})
        EXPECT_EQ(sanitize_log_text(text), safe);
}

TEST(Redaction, LooksIntoKeysAndNestedTextsOfApiEntries) {
    for (const auto& [text, safe] :
         Cases{{R"({"SessionID":{"a":1},"x-bogus":2,"my_ttwid":"a ttwid=1"})",
                R"({"SessionID":"[已隐藏]","my_ttwid":"a [认证信息已隐藏]","x-bogus":"[已隐藏]"})"},
               {R"([" {\"token\": 1, \"a\": \"http://h/x\"}"])",
                R"(["{\"a\":\"http://h/[链接已隐藏]\",\"token\":\"[已隐藏]\"}"])"},
               {R"(["oauth=1\nsign=2\n", "12"])", R"(["oauth=1\n[认证信息已隐藏]","12"])"},
               {std::string(130, '[') + std::string(130, ']'),
                std::string(128, '[') + "\"[过深的嵌套内容已隐藏]\"" + std::string(128, ']')}}) {
        Json value = Json::parse(text);
        redact_api_json(value);
        EXPECT_EQ(value.dump(), safe);
    }
}

class Logs : public InHome {
protected:
    void SetUp() override { must(platform::create_folders(log_folder)); }

    void put(std::string_view name, std::string_view bytes) { must(platform::write_file(log_folder / name, bytes)); }
    void log() { logs.log_event(LogLevel::warning, "e", {.room_id = 4}, {{"Cookie", 1}, {"note", "token=1"}}); }

    const std::string full = std::string(5 * 1024 * 1024, 'x');
    DiagnosticLogs logs{log_folder, platform::Clock::system()};
};

TEST_F(Logs, WriteOneRedactedObjectALine) {
    log();
    logs.write_api_log_entry({{"attempt", 1}});
    EXPECT_THAT(content_of(log_folder / "recorder.log"),
                StartsWith(R"({"details":{"Cookie":"[已隐藏]","note":"[认证信息已隐藏]"},"event":"e","level":"WARN",)"
                           R"("room_id":4,"task_id":null,"timestamp":"2)"));
    EXPECT_THAT(names_in(log_folder), ElementsAre("recorder.log"));
}

TEST_F(Logs, RotateAndSweepOnlyTheirOwnBackups) {
    for (const char* name : {"recorder.2.log", "recorder.3.log", "recorder.4.log", "recorder.09.log", "other.9.log"})
        put(name, name);
    put("recorder.log", full);
    logs.apply_log_settings({.log_max_size_mib = 2000, .log_backup_count = 3});

    EXPECT_THAT(names_in(log_folder),
                ElementsAre("other.9.log", "recorder.09.log", "recorder.1.log", "recorder.3.log", "recorder.log"));
    EXPECT_EQ(content_of(log_folder / "recorder.3.log"), "recorder.2.log");
    EXPECT_EQ(content_of(log_folder / "recorder.1.log").size(), full.size());
    EXPECT_EQ(json_lines(log_folder / "recorder.log").at(0)["details"].dump(),
              R"({"backup_count":3,"max_size_mib":5})");
}

TEST_F(Logs, LoseNoBackupWhileTheCurrentFileCannotBeMoved) {
    const auto backups = {"recorder.1.log", "recorder.2.log", "recorder.3.log", "recorder.4.log"};
    for (const char* name : backups) put(name, name);
    put("recorder.log", full);
    must(platform::create_folder(log_folder / "recorder.0.log"));  // Makes the rename fail, as a viewer's lock would.

    for (int write = 0; write < 5; ++write) log();
    for (const char* name : backups) EXPECT_EQ(content_of(log_folder / name), name);
    EXPECT_THAT(logs.get_recording_log_info().last_error.value_or(""), HasSubstr(" 日志写入失败: "));

    must(platform::remove_folder(log_folder / "recorder.0.log"));
    log();
    EXPECT_EQ(json_lines(log_folder / "recorder.log").size(), 1U);
}

}  // namespace
}  // namespace reelkeeper
