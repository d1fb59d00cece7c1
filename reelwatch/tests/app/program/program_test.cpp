#include "program.h"

#include "ffmpeg/find.h"
#include "platform/environment.h"
#include "platform/json.h"
#include "platform/secret.h"

namespace reelwatch {
namespace {

using harness::must;
using testing::AllOf;
using testing::HasSubstr;

TEST_F(Program, ExplainsItsFlags) {
    const auto usage =
        AllOf(HasSubstr("override the configuration directory"), HasSubstr("show the design with sample data"));
    const platform::Finished help = run({"-h"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.output, usage);

    const platform::Finished mistake = run({"--bogus"});
    EXPECT_EQ(mistake.exit_code, 2);
    EXPECT_THAT(mistake.errors, AllOf(HasSubstr("-bogus"), usage));
}

TEST_F(Program, RefusesADamagedFileNamingItInFullAndLeavesItAlone) {
    // Without a text, a folder stands where the file should be, and the system refuses to read it.
    const std::tuple<std::string, std::optional<std::string>, std::string> damages[] = {
        {"config.json", "{ damaged", "read config.json: "},
        {"config.json", R"({"poll_seconds": "75"})", "read config.json: "},
        {"config.json", R"({"cold_seconds": 60})", "config.json: low-priority interval must be"},
        {"data.json", R"({"streamers": [1]})", "read data.json: "},
        {"data.json", R"({"version": 2})", "unsupported data.json version 2"},
        {"data.json", std::nullopt, "data.json"},
    };
    // Besides its own folder: one named relative to the working folder, and the default one that a start from the
    // desktop uses.
    const platform::Temporary nearby = must(platform::Temporary::folder("", "录像 test "));
    platform::Command relative = command();
    relative.arguments = {"-config-dir", (nearby.path() / "config").text()};
    const std::string user = nearby.path().name();
    const platform::Temporary usual(relative.program.parent().parent() / "用户数据" / user);
    platform::Command byDefault = command();
    byDefault.arguments.clear();
    byDefault.environment["USERNAME"] = user;
    const std::pair<platform::Path, platform::Command> starts[] = {
        {folder, command()}, {nearby.path() / "config", relative}, {usual.path() / "TikTok", byDefault}};

    for (const auto& [name, text, message] : damages) {
        for (const auto& [home, start] : starts) {
            const platform::Path file = home / name;
            must(platform::remove_tree(home));
            must(platform::create_folders(text ? home : file));
            if (text) must(platform::write_file(file, *text));
            const std::string path = must(platform::canonical(file)).plain().text();
            const platform::Finished result = must(platform::run(start));
            EXPECT_EQ(result.exit_code, 1) << path;
            EXPECT_THAT(result.errors, AllOf(HasSubstr(message), HasSubstr(path)));
            if (text) {
                EXPECT_EQ(must(platform::read_file(file)), *text) << path;
            }
        }
    }
}

TEST_F(Program, YieldsToARunningInstanceButNotToAKilledOne) {
    platform::Process first = start();
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(first.exit_code(), std::nullopt);

    must(first.kill());
    must(first.wait());
    EXPECT_EQ(start().exit_code(), std::nullopt);
}

TEST_F(Program, KeepsTheLastWritesOfAnInstanceThatItWaitedFor) {
    const platform::Path locks = must(platform::shared_folder());
    must(platform::create_folders(locks));
    platform::File ending = must(platform::File::open(locks / "reelwatch.lock", platform::File::Mode::append));
    ASSERT_TRUE(must(ending.try_lock()));

    const platform::Process waiting = must(platform::Process::start(command()));
    ASSERT_TRUE(harness::eventually([&] { return exists(folder / "config.json") && exists(folder / "data.json"); }));
    must(store()->SaveConfig({.Theme = "dark", .RecordingPath = scratch.path().text()}));
    must(ending.close());

    ASSERT_TRUE(harness::eventually([&] { return store()->Config().Window.Width > 0; }));
    EXPECT_EQ(store()->Config().Theme, "dark");
}

TEST_F(Program, StoresProtectedAProxyPasswordThatAHiddenAddressHeld) {
    must(platform::create_folders(folder));
    const platform::Json older = {{"recording_path", scratch.path().text()},
                                  {"proxy", {{"url", "http://al%40ice:top%3Asecret@127.0.0.1:8080"}}}};
    must(platform::write_file(folder / "config.json", platform::write_json(older)));
    const platform::Process process = must(platform::Process::start(command()));
    // The window saves its geometry once it has settled.
    ASSERT_TRUE(harness::eventually([&] { return store()->Config().Window.Width > 0; }));

    const std::string written = must(platform::read_file(folder / "config.json"));
    EXPECT_THAT(written, testing::Not(HasSubstr("secret")));
    const platform::Json password = must(platform::parse_json(written)).at("proxy").at("password");
    EXPECT_TRUE(platform::is_protected(password.get<std::string>()));
    const auto saved = store();
    EXPECT_EQ(saved->Config().Proxy, (network::Config{false, "http://127.0.0.1:8080", "al@ice", "top:secret"}));
    must(saved->SaveConfig(saved->Config()));
}

TEST_F(Program, ClearsAwayOnlyWhatItsOwnKilledWorkLeft) {
    const platform::Path managed = must(ffmpeg::ManagedPath()).parent();
    const platform::Path unfinished = managed / ".ffmpeg-install-0123456789ab";
    for (const platform::Path& place : {folder, unfinished}) must(platform::create_folders(place));
    const platform::Path drafts[] = {folder / ".config.json-0123456789ab.tmp", folder / ".data.json-fedcba987654.tmp",
                                     unfinished / "download.zip"};
    const platform::Path others[] = {folder / ".data.json-fedcba98765.tmp", folder / ".settings.json-0123456789ab.tmp",
                                     managed / ".config.json-0123456789ab.tmp", managed / ".ffmpeg-install-0123"};
    for (const platform::Path& file : drafts) must(platform::write_file(file, "{}"));
    for (const platform::Path& file : others) must(platform::write_file(file, "{}"));
    must(platform::create_folders(folder / ".ffmpeg-install-0123456789ab"));

    const platform::Process process = start();
    for (const platform::Path& draft : drafts) EXPECT_FALSE(exists(draft)) << draft.text();
    EXPECT_FALSE(exists(unfinished));
    for (const platform::Path& other : others) EXPECT_TRUE(exists(other)) << other.text();
    EXPECT_TRUE(exists(folder / ".ffmpeg-install-0123456789ab"));
}

}  // namespace
}  // namespace reelwatch
