/*
 * Checks what the logs hide and how their files rotate. The first tests hand texts and JSON
 * straight to the redaction. Those of the fixture write real files into a fresh log folder,
 * trigger a rotation by size or by new settings, and then read back names and contents. Their
 * backups count upwards with age, so recorder.1.log is newer than recorder.2.log.
 */
#include "home.h"
#include "store/recording_log.h"
#include "store/redaction.h"

namespace reelkeeper {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(Redaction, CutsAtCredentialsAndReducesAddressesToTheirHost) {
    // Words such as "token" stay unless a value follows them, and "tokens: 3" is no match. The
    // last case has 16383 letters and a character of three bytes, 16386 in all: the character is
    // dropped whole, not cut in its middle.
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
        // The expected texts have sorted keys, so "my_ttwid" precedes "x-bogus" although the input
        // has them the other way round. Of 130 nested arrays the outer 128 stay, and a text
        // replaces the 129th with all it holds.
        Json value = Json::parse(text);
        redact_api_json(value);
        EXPECT_EQ(value.dump(), safe);
    }
}

class Logs : public InHome {
protected:
    // `put` writes straight into this folder, so it has to exist before a test begins.
    void SetUp() override { must(platform::create_folders(log_folder)); }

    void put(std::string_view name, std::string_view bytes) { must(platform::write_file(log_folder / name, bytes)); }
    // Holds one secret that its key gives away and one that stands inside an ordinary text.
    void log() { logs.log_event(LogLevel::warning, "e", {.room_id = 4}, {{"Cookie", 1}, {"note", "token=1"}}); }

    // Large enough that the next entry rotates the log under the limits that `logs` starts with.
    const std::string full = std::string(5 * 1024 * 1024, 'x');
    DiagnosticLogs logs{log_folder, platform::Clock::system()};
};

TEST_F(Logs, WriteOneRedactedObjectALine) {
    log();
    logs.write_api_log_entry({{"attempt", 1}});
    // The match stops at the first digit of the timestamp, since the rest depends on the time of
    // the run.
    EXPECT_THAT(content_of(log_folder / "recorder.log"),
                StartsWith(R"({"details":{"Cookie":"[已隐藏]","note":"[认证信息已隐藏]"},"event":"e","level":"WARN",)"
                           R"("room_id":4,"task_id":null,"timestamp":"2)"));
    // The API entry must not create a second file here.
    EXPECT_THAT(names_in(log_folder), ElementsAre("recorder.log"));
}

TEST_F(Logs, RotateAndSweepOnlyTheirOwnBackups) {
    for (const char* name : {"recorder.2.log", "recorder.3.log", "recorder.4.log", "recorder.09.log", "other.9.log"})
        put(name, name);
    put("recorder.log", full);
    // A size of 2000 is not taken over; the entry checked below reports 5, so the full log is
    // rotated at once.
    logs.apply_log_settings({.log_max_size_mib = 2000, .log_backup_count = 3});

    // There was no recorder.1.log, so the full log fills that gap and backups 2 and 3 stay where
    // they are. Number 4 exceeds the count of three and is removed. "09" is not how a backup's
    // number is written, and "other" is a different log, so both are left alone.
    EXPECT_THAT(names_in(log_folder), ElementsAre("other.9.log", "recorder.09.log", "recorder.1.log", "recorder.2.log",
                                                  "recorder.3.log", "recorder.log"));
    EXPECT_EQ(content_of(log_folder / "recorder.3.log"), "recorder.3.log");
    EXPECT_EQ(content_of(log_folder / "recorder.1.log").size(), full.size());
    EXPECT_EQ(json_lines(log_folder / "recorder.log").at(0)["details"].dump(),
              R"({"backup_count":3,"max_size_mib":5})");
}

/// The lines of the log and its backups, oldest first: "event room" for an entry, the text or the size of any other.
std::vector<std::string> lines_of_all(const Path& folder, std::uint64_t backups) {
    std::vector<std::string> lines;
    // The test comes before the decrement, so an unsigned counter can reach 0: three backups give
    // 3, 2, 1 and then 0, the current log. Each of these files has to exist.
    for (std::uint64_t number = backups + 1; number-- > 0;) {
        const Path file = folder / (number == 0 ? "recorder.log" : fmt::format("recorder.{}.log", number));
        const std::string text = content_of(file);
        for (const std::string_view line : platform::split(text, '\n')) {
            if (line.empty()) continue;
            const auto entry = platform::parse_json(line);
            if (entry)
                lines.push_back(fmt::format("{} {}", (*entry)["event"].get<std::string>(), (*entry)["room_id"].dump()));
            else
                lines.push_back(line.size() < 100 ? std::string(line) : fmt::format("{} bytes", line.size()));
        }
    }
    return lines;
}

// A folder that is not empty can be neither removed nor replaced, like a backup that a viewer holds open on Windows.
TEST_F(Logs, LoseNoLineWhileABackupIsHeldOverSeveralRotations) {
    logs.apply_log_settings({.log_max_size_mib = 1, .log_backup_count = 3});
    put("recorder.1.log", "older");
    put("recorder.2.log", "oldest");
    must(platform::create_folder(log_folder / "recorder.3.log"));
    put("recorder.3.log/held", "");

    const Path current = log_folder / "recorder.log";
    for (const Id round : {1, 2, 3}) {
        // One MiB and a line end exceed the limit of 1 MiB, so a rotation is due in each round,
        // but the held folder blocks it.
        must(platform::write_file(current, content_of(current) + std::string(1024 * 1024, 'x') + "\n"));
        logs.log_event(LogLevel::info, "line", {.room_id = round}, {});
    }
    EXPECT_EQ(content_of(log_folder / "recorder.1.log"), "older");
    EXPECT_EQ(content_of(log_folder / "recorder.2.log"), "oldest");
    EXPECT_EQ(logs.get_recording_log_info().last_error, std::nullopt);  // Nothing was lost.

    // The file has to go first, because a folder that still holds something cannot be removed.
    must(platform::remove_file(log_folder / "recorder.3.log/held"));
    must(platform::remove_folder(log_folder / "recorder.3.log"));
    // With the way free, this entry completes the rotation. Everything written meanwhile must turn
    // up once and in its order, with both old backups before it.
    logs.log_event(LogLevel::info, "line", {.room_id = 4}, {});
    EXPECT_THAT(lines_of_all(log_folder, 3),
                ElementsAre("oldest", "older", "logging_configured null", "1048576 bytes", "line 1", "1048576 bytes",
                            "line 2", "1048576 bytes", "line 3", "line 4"));
    EXPECT_THAT(names_in(log_folder),
                ElementsAre("recorder.1.log", "recorder.2.log", "recorder.3.log", "recorder.log"));
}

// A recorder.0.log is newer than backup 1 and older than the current log. It takes its place
// between them, so "older" moves up by two numbers, from 1 to 3.
TEST_F(Logs, TakeWhatAnEarlierRotationLeftIntoTheBackups) {
    put("recorder.0.log", "between");
    put("recorder.1.log", "older");
    put("recorder.log", full);
    log();
    EXPECT_EQ(content_of(log_folder / "recorder.3.log"), "older");
    EXPECT_EQ(content_of(log_folder / "recorder.2.log"), "between");
    EXPECT_EQ(content_of(log_folder / "recorder.1.log"), full);
    EXPECT_THAT(names_in(log_folder),
                ElementsAre("recorder.1.log", "recorder.2.log", "recorder.3.log", "recorder.log"));
}

}  // namespace
}  // namespace reelkeeper
