#include "state/store.h"

#include "platform/json.h"
#include "support.h"
#include "testing/disk.h"

namespace reelwatch {
namespace {

using state::Recording;

class Store : public testing::Test {
protected:
    void setHistory(std::vector<Recording> entries) {
        must(store->Update([&](state::Data& data) {
            data.Recordings = entries;
            return fault::Result<void>();
        }));
    }

    [[nodiscard]] Recording finished(const std::string& id, const Path& path = {}, std::int64_t bytes = 100) const {
        return {.ID = id, .Path = path, .StartedAt = now, .EndedAt = now, .Bytes = bytes};
    }

    [[nodiscard]] std::vector<std::string> ids() const {
        std::vector<std::string> found;
        for (const Recording& entry : store->Data().Recordings) found.push_back(entry.ID);
        return found;
    }

    const platform::Time now = platform::Clock::system().wall();
    harness::Scratch folder;
    std::unique_ptr<state::Store> store = must(state::Store::Open(folder.path()));
};

TEST_F(Store, WritesItsFilesInTheirFixedForm) {
    EXPECT_EQ(contentsOf(folder / "data.json"),
              "{\n  \"version\": 1,\n  \"streamers\": [],\n  \"recordings\": []\n}\n");
    const std::string config = contentsOf(folder / "config.json");
    EXPECT_THAT(config, StartsWith("{\n  \"window\": {\n    \"x\": 0,"));
    EXPECT_THAT(config, HasSubstr("Recordings\",\n  \"proxy\": {},\n  \"polling_enabled\": true,"));
    EXPECT_THAT(config, HasSubstr("\"folder_per_split_recording\": true,\n  \"split_size_unit\": \"GB\","));

    setHistory({{.ID = "a&b", .Name = "主播", .Path = folder / "a.flv", .StartedAt = now}, finished("b")});
    EXPECT_THAT(contentsOf(folder / "data.json"), HasSubstr("\"ended_at\": \"0001-01-01T00:00:00Z\""));
    EXPECT_EQ(must(state::Store::Open(folder.path()))->Data(), store->Data());
}

TEST_F(Store, KeepsSecretsOutOfTheFile) {
    must(store->SaveWindow({1, 2, 300, 400, true, false}));
    state::Config config = state::Defaults();
    config.Cookie = "sessionid=top-secret";
    config.Proxy = {true, "http://127.0.0.1:1", "me", "top-secret"};
    must(store->SaveConfig(config));
    EXPECT_THAT(contentsOf(folder / "config.json"), Not(HasSubstr("top-secret")));
    config.Window = {1, 2, 300, 400, true, false};
    EXPECT_EQ(must(state::Store::Open(folder.path()))->Config(), config);
}

TEST_F(Store, TakesTheCredentialsOutOfTheHiddenAddressOfAProxyThatIsOff) {
    struct {
        network::Config written;
        network::Config loaded;
        network::Config saved;  ///< The same typed into the form while the proxy was on, and hidden before saving.
    } const cases[] = {
        {{false, "http://al%40ice:top%3Asecret@127.0.0.1:8080"},
         {false, "http://127.0.0.1:8080", "al@ice", "top:secret"},
         {false, "http://127.0.0.1:8080", "al@ice", "top:secret"}},
        {{false, "me:top/secret@host:1"}, {false, "host:1", "me", "top/secret"}, {false, "host:1", "me", "top/secret"}},
        {{false, "socks5://me:top@secret@host:1/"},
         {false, "socks5://host:1/", "me", "top@secret"},
         {false, "socks5://host:1/", "me", "top@secret"}},
        {{false, "http://me:top?secret@host:1"},
         {false, "http://host:1", "me", "top?secret"},
         {false, "http://host:1", "me", "top?secret"}},
        {{false, "http://me:@host:1"}, {false, "http://host:1", "me"}, {false, "http://host:1", "me"}},
        // In the file only the fields were ever used; in the form the address is what the user typed last.
        {{false, "http://old:top-secret@host:1", "me", "mine"},
         {false, "http://host:1", "me", "mine"},
         {false, "http://host:1", "old", "top-secret"}},
        {{false, "http://old:top-secret@host:1", "", "mine"},
         {false, "http://host:1", "", "mine"},
         {false, "http://host:1", "old", "top-secret"}},
        // Neither holds a password.
        {{false, "http://me@host:1"}, {false, "http://me@host:1"}, {false, "http://me@host:1"}},
        {{false, "a@b://host:1"}, {false, "a@b://host:1"}, {false, "a@b://host:1"}},
        // An "@" after the host and port is no end of credentials.
        {{false, "http://127.0.0.1:8080/x@y"},
         {false, "http://127.0.0.1:8080/x@y"},
         {false, "http://127.0.0.1:8080/x@y"}},
        {{false, "socks5://host/?a=b@c"}, {false, "socks5://host/?a=b@c"}, {false, "socks5://host/?a=b@c"}},
    };
    for (const auto& [written, loaded, saved] : cases) {
        const harness::Scratch older;
        const platform::Json proxy = {
            {"url", written.URL}, {"username", written.Username}, {"password", written.Password}};
        must(platform::write_file(older / "config.json", platform::write_json(platform::Json{{"proxy", proxy}})));
        const auto opened = must(state::Store::Open(older.path()));
        EXPECT_EQ(opened->Config().Proxy, loaded) << written.URL;
        must(opened->SaveConfig(opened->Config()));
        must(opened->SaveWindow({.Width = 300}));
        EXPECT_THAT(contentsOf(older / "config.json"), Not(HasSubstr("secret"))) << written.URL;
        EXPECT_EQ(must(state::Store::Open(older.path()))->Config().Proxy, loaded);

        state::Config typed = opened->Config();
        typed.Proxy = written;
        must(opened->SaveConfig(typed));
        EXPECT_EQ(opened->Config().Proxy, saved) << written.URL;
        EXPECT_THAT(contentsOf(older / "config.json"), Not(HasSubstr("secret"))) << written.URL;
    }
}

TEST_F(Store, ReadsOlderFilesLeniently) {
    const std::string text = R"({"THEME": "dark", "poll_seconds": null, "other": 1, "tiktok_cookies": "sessionid=plain",
        "proxy": {"url": "http://a:b@c:1"}, "post_process": false, "delete_raw_after_processing": true,
        "ffmpeg_args": "-map 0:v? -map 0:a? -c copy"})";
    must(platform::write_file(folder / "config.json", text));
    must(platform::write_file(folder / "data.json", R"({"streamers": null})"));

    state::Config expected = state::Defaults();
    expected.Theme = "dark";
    expected.Cookie = "sessionid=plain";
    expected.Proxy = {false, "http://c:1", "a", "b"};
    expected.PostProcess = false;
    EXPECT_EQ(must(state::Store::Open(folder.path()))->Config(), expected);
    EXPECT_EQ(contentsOf(folder / "config.json"), text);
}

TEST_F(Store, ReportsADamagedFileAndLeavesItAlone) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"config.json", "{\"theme\":", "read config.json: unexpected end of JSON text (original file preserved)"},
        {"config.json", "[]", "(original file preserved)"},
        {"config.json", R"({"poll_seconds": 7.5})", "(original file preserved)"},
        {"config.json", R"({"cold_seconds": 60})", "config.json: low-priority interval must be"},
        {"config.json", R"({"split_bytes": 999999})", "between 1 MB and 1000 GB"},
        {"config.json", R"({"split_bytes": 2000000, "split_minutes": 1})", "choose either duration or file size"},
        {"config.json", R"({"theme": "Dark", "proxy": {"enabled": true}})", "enter a proxy URL"},
        {"config.json", R"({"proxy": {"enabled": true, "url": "http://a:b@c:1"}})", "separate username and password"},
        {"data.json", R"({"version": 2})", "unsupported data.json version 2"},
        {"data.json", R"({"recordings": [{"ended_at": "soon"}]})", "read data.json: "},
        {"data.json", R"({"recordings": [{"bytes": 9223372036854775808}]})", "read data.json: "},
        {"data.json", std::string(100000, '['), "read data.json: "},
    };
    for (const auto& [name, text, message] : cases) {
        const harness::Scratch damaged;
        must(platform::write_file(damaged / name, text));
        const std::string path = must(platform::canonical(damaged / name)).plain().text();
        EXPECT_THAT(errorText(state::Store::Open(damaged.path())), testing::AllOf(HasSubstr(message), HasSubstr(path)));
        EXPECT_EQ(contentsOf(damaged / name), text);
    }
}

TEST_F(Store, ClearsAwayOnlyTheDraftsOfItsOwnKilledWrites) {
    std::vector<Path> killed;
    for (const char* name : {".config.json-", ".data.json-"}) {
        killed.push_back(must(platform::create_unique_file(folder.path(), name, ".tmp")).path());
    }
    const std::string others[] = {".data.json-fedcba98765.tmp",      ".data.json-fedcba9876543.tmp",
                                  ".data.json-FEDCBA987654.tmp",     ".data.json-fedcba98765g.tmp",
                                  "data.json-fedcba987654.tmp",      ".data.json-fedcba987654.tmp.1",
                                  ".reelwatch.log-0123456789ab.tmp", ".settings.json-0123456789ab.tmp"};
    for (const std::string& name : others) must(platform::write_file(folder / name, "{"));
    must(platform::create_folder(folder / ".config.json-abcdefabcdef.tmp"));

    state::Store::RemoveDrafts(folder.path());
    for (const Path& draft : killed) EXPECT_FALSE(exists(draft)) << draft.text();
    for (const std::string& name : others) EXPECT_TRUE(exists(folder / name)) << name;
    EXPECT_TRUE(is_folder(folder / ".config.json-abcdefabcdef.tmp"));
    EXPECT_EQ(must(state::Store::Open(folder.path()))->Config(), store->Config());
}

TEST_F(Store, StaysAsItWasWhenASaveFails) {
    if (!harness::FullDisk::available()) GTEST_SKIP();
    setHistory({finished("a")});
    const std::uint64_t revision = store->DataRevision();
    {
        const harness::FullDisk full(10);
        EXPECT_FALSE(store->ClearRecordingHistory());
    }
    EXPECT_FALSE(store->DataSince(revision).Data);
    EXPECT_THAT(ids(), ElementsAre("a"));
    EXPECT_EQ(must(state::Store::Open(folder.path()))->Data(), store->Data());
    EXPECT_THAT(namesIn(folder.path()), ElementsAre("config.json", "data.json"));
}

TEST_F(Store, DropsEmptyRecordingsBeforeRealOnes) {
    std::vector<Recording> history(1999, finished("real"));
    history.front().ID = "oldest";
    history.insert(history.end(), {finished("stub", {}, 13), {.ID = "active"}});
    setHistory(history);
    EXPECT_EQ(ids().front(), "oldest");
    EXPECT_THAT(ids(), Not(testing::Contains("stub")));
    EXPECT_EQ(ids().back(), "active");

    history = store->Data().Recordings;
    history.push_back(finished("newest"));
    setHistory(history);
    EXPECT_EQ(ids().size(), 2000u);
    EXPECT_EQ(ids().front(), "real");
}

TEST_F(Store, RemovesOnlyFinishedEntries) {
    setHistory({finished("a"), {.ID = "active"}, finished("b"), finished("c")});
    EXPECT_EQ(errorText(store->RemoveRecording("active")), "active recordings remain in history until finalized");
    EXPECT_EQ(errorText(store->RemoveRecording("x")), "recording is no longer in history");
    must(store->RemoveRecording("b"));
    EXPECT_EQ(must(store->ClearRecordingHistory()), 2u);
    EXPECT_THAT(ids(), ElementsAre("active"));
}

TEST_F(Store, PrunesDeletedFilesButNotThoseOutOfReach) {
    state::Config config = store->Config();
    config.RecordingPath = (folder / "videos").text();
    must(store->SaveConfig(config));
    must(platform::create_folders(folder / "videos"));
    must(platform::write_file(folder / "here.mp4", "x"));
    Recording converted = finished("converted", folder / "gone.flv");
    converted.ProcessedPath = folder / "here.mp4";
    setHistory({finished("deleted", folder / "gone.flv"), finished("folder deleted", folder / "videos" / "x" / "a.flv"),
                finished("unplugged", folder / "videos2" / "a.flv"), converted});

    EXPECT_EQ(must(store->PruneMissingRecordings()), 2u);
    EXPECT_THAT(ids(), ElementsAre("unplugged", "converted"));
    const std::uint64_t revision = store->DataRevision();
    EXPECT_EQ(must(store->PruneMissingRecordings()), 0u);
    EXPECT_EQ(store->DataRevision(), revision);
}

TEST_F(Store, RemovesARawFileOnlyWhenTheSettingsInForceAgree) {
    setHistory({finished("a", "a.flv"), {.ID = "b", .Path = "b.flv"}});
    int removals = 0;
    const auto complete = [&](const Path& raw, const Path& copy) {
        return store->CompleteProcessing(raw, copy, true, [&]() -> fault::Result<void> {
            if (++removals == 1) return fault::Fail("in use");
            return {};
        });
    };
    EXPECT_EQ(fault::Reason(complete("a.flv", "./a.flv").Err), "the processed copy must be a separate file");
    EXPECT_EQ(fault::Reason(complete("b.flv", "b.mp4").Err), "the recording has not been finalized");
    EXPECT_FALSE(complete("a.flv", "a.mp4").RawDeleted);
    EXPECT_EQ(removals, 0);

    state::Config config = store->Config();
    config.DeleteRawAfterProcessing = true;
    must(store->SaveConfig(config));
    EXPECT_EQ(fault::Reason(complete("a.flv", "a2.mp4").Err), "in use");
    EXPECT_EQ(store->Data().Recordings[0].ProcessedPath, "a2.mp4");
    EXPECT_FALSE(store->Data().Recordings[0].RawDeleted);
    EXPECT_TRUE(complete("a.flv", "a2.mp4").RawDeleted);
    EXPECT_TRUE(must(state::Store::Open(folder.path()))->Data().Recordings[0].RawDeleted);
}

}  // namespace
}  // namespace reelwatch
