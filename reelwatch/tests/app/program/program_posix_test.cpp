#include <signal.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/io.h"
#include "platform/json.h"
#include "program.h"
#include "testing/tiktok.h"

namespace reelwatch {
namespace {

using namespace std::chrono_literals;
using harness::must;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

TEST_F(Program, EndsItsRecordingProperlyWhenTerminated) {
    harness::Internet internet;
    harness::TikTok tiktok(internet);
    const harness::Online online(internet);
    tiktok.go_live("alice", harness::make_flv(), {.speed = 4, .endless = true});

    const platform::Path recordings = scratch / "recordings";
    must(store()->SaveConfig({.RecordingPath = recordings.text(), .Notifications = false, .PostProcess = false}));
    must(store()->Update([](state::Data& data) {
        data.Streamers.push_back({.ID = "alice"});
        return fault::Result<void>();
    }));

    platform::Process process = start();
    ASSERT_TRUE(harness::eventually([&] {
        const auto history = store()->Data().Recordings;
        return !history.empty() && must(platform::status(history[0].Path)).size > 20'000;
    }));
    for (const int request : {SIGTERM, SIGINT}) kill(static_cast<pid_t>(process.id()), request);
    EXPECT_EQ(must(process.wait()), 0);

    const auto history = store()->Data().Recordings;
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].Finished());
    EXPECT_EQ(history[0].Error, "");
    EXPECT_EQ(history[0].Bytes, must(platform::status(history[0].Path)).size);
    EXPECT_GT(harness::decode(history[0].Path).video_frames, 0);
}

TEST_F(Program, ReadsTheFolderThatItIsGivenAsTheSystemFindsIt) {
    // After a link, ".." leads to the folder above the one that the link leads to, which the text does not show.
    const platform::Path real = scratch / "real";
    must(platform::create_folders(real / "inner"));
    must(platform::create_folders(real / "config"));
    must(platform::write_file(real / "config/config.json", "{ damaged"));
    ASSERT_EQ(symlink((real / "inner").text().c_str(), (scratch / "link").text().c_str()), 0);

    platform::Command throughTheLink = command();
    throughTheLink.arguments = {"-config-dir", (scratch / "link/../config").text()};
    const platform::Deadline patience(platform::Clock::system(), 30s);
    const auto ran = platform::run(throughTheLink, patience.token());
    ASSERT_TRUE(ran) << "it found no damage, and ran on";
    const platform::Finished& result = *ran;
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.errors, AllOf(HasSubstr("read config.json: "),
                                     HasSubstr(must(platform::canonical(real / "config/config.json")).plain().text())));
    EXPECT_EQ(must(platform::read_file(real / "config/config.json")), "{ damaged");
    EXPECT_FALSE(platform::exists(scratch / "config"));
}

TEST_F(Program, KeepsSecretsThatAnotherKeyCannotOpenAndSaysSo) {
    must(store()->SaveConfig({.RecordingPath = scratch.path().text(),
                              .Cookie = "sessionid=hush",
                              .Proxy = {.URL = "http://127.0.0.1:9", .Username = "u", .Password = "hunter2"}}));
    const auto secrets = [&] {
        const platform::Json file = must(platform::parse_json(must(platform::read_file(folder / "config.json"))));
        return std::pair(file.at("tiktok_cookies"), file.at("proxy").at("password"));
    };
    const auto first = secrets();
    {
        const harness::Scratch anotherKey;
        const harness::ScopedVariable asAnother("XDG_CONFIG_HOME", anotherKey.path().text());
        platform::Process process = start();
        const auto logged = [&] { return platform::read_file(folder / "reelwatch.log").value_or(""); };
        ASSERT_TRUE(harness::eventually([&] { return logged().contains("could not be read on this account"); }));
        kill(static_cast<pid_t>(process.id()), SIGTERM);
        EXPECT_EQ(must(process.wait()), 0);
        EXPECT_THAT(logged(), AllOf(HasSubstr(R"("WARN")"), Not(HasSubstr("hush")), Not(HasSubstr("hunter2"))));
        EXPECT_EQ(secrets(), first);
    }
    const state::Config config = store()->Config();
    EXPECT_EQ(config.Cookie, "sessionid=hush");
    EXPECT_EQ(config.Proxy.Password, "hunter2");
}

TEST_F(Program, ShowsAFailedStartInABoxUntilItIsClosed) {
    must(platform::create_folders(folder));
    must(platform::write_file(folder / "config.json", "{ damaged"));
    std::optional<platform::Process> screen =
        must(platform::Process::start({"Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-noreset"}}));
    platform::LineReader announced(screen->output());
    const std::string display = ":" + must(announced.next()).value_or("");
    const harness::ScopedVariable onScreen("DISPLAY", display);
    const auto succeeds = [](platform::Command tool) {
        const auto ran = platform::run(std::move(tool));
        return ran && ran->exit_code == 0;
    };
    ASSERT_TRUE(harness::eventually([&] { return succeeds({"xdotool", {"getdisplaygeometry"}}); }));
    platform::Process manager = must(platform::Process::start({"openbox"}));
    ASSERT_TRUE(harness::eventually([&] { return succeeds({"wmctrl", {"-m"}}); }));

    platform::Command failing = command();
    failing.environment.erase("QT_QPA_PLATFORM");
    platform::Process program = must(platform::Process::start(failing));
    ASSERT_TRUE(harness::eventually([] {
        const auto windows = platform::run({"wmctrl", {"-l"}});
        return windows && windows->output.contains("Brightfold · Reelwatch");
    }));
    EXPECT_EQ(program.exit_code(), std::nullopt);
    ASSERT_TRUE(succeeds({"wmctrl", {"-c", "Brightfold · Reelwatch"}}));
    EXPECT_EQ(must(program.wait()), 1);

    // A display that is set but gone shows nothing, and the start fails as it would without the box.
    (void)manager.kill();
    screen.reset();
    const auto unseen = must(platform::run(failing));
    EXPECT_EQ(unseen.exit_code, 1);
    EXPECT_THAT(unseen.errors, HasSubstr("config.json"));
}

}  // namespace
}  // namespace reelwatch
