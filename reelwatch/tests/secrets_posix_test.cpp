#include "engine_fixture.h"
#include "platform/secret.h"
#include "state/store.h"

// On Linux the key is a file, so a test can damage it.

namespace reelwatch {
namespace {

/// Points the key at a folder of its own, and damages it there.
class DamagedKey {
protected:
    DamagedKey() {
        must(platform::protect_secret("made the key"));
        must(platform::write_file(harness::files_under(keyFolder.path()).at(0), "damaged"));
    }

    const harness::Scratch keyFolder;
    const harness::ScopedVariable asUser{"XDG_CONFIG_HOME", keyFolder.path().text()};
};

class StoreWithADamagedKey : public testing::Test, protected DamagedKey {
protected:
    const harness::Scratch folder;
};

class EngineWithADamagedKey : public EngineTest, protected DamagedKey {};

TEST_F(EngineWithADamagedKey, AppliesTheOtherSettingsAndWarnsOfTheSecretItKept) {
    start({});
    config.PollingEnabled = false;
    config.Cookie = "sessionid=top-secret";
    EXPECT_THAT(errorText(engine->SaveConfig(config)), HasSubstr("the TikTok cookie could not be stored"));
    EXPECT_FALSE(store->Config().PollingEnabled);
    EXPECT_FALSE(engine->SnapshotIfChanged()->Polling);
    const auto warned = lines("Settings saved, but a secret could not be stored");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].Level, "WARN");
    EXPECT_THAT(contentsOf(home / "reelwatch.log"), Not(HasSubstr("top-secret")));
}

TEST_F(StoreWithADamagedKey, SavesTheOtherSettingsAndNamesEachSecretThatItKept) {
    const auto store = must(state::Store::Open(folder.path()));
    state::Config config = store->Config();
    config.PollSeconds = 10;
    config.Cookie = "sessionid=top-secret";
    config.Proxy = {false, "http://127.0.0.1:9", "me", "top-secret"};

    const std::string error = errorText(store->SaveConfig(config));
    EXPECT_THAT(error, AllOf(StartsWith("the other settings were saved"), HasSubstr("TikTok cookie"),
                             HasSubstr("proxy password"), HasSubstr("secret.key"), Not(HasSubstr("top-secret"))));
    const state::Config reopened = must(state::Store::Open(folder.path()))->Config();
    EXPECT_EQ(reopened.PollSeconds, 10);
    EXPECT_EQ(reopened.Proxy.Username, "me");
    EXPECT_EQ(reopened.Cookie, "");
    EXPECT_THAT(contentsOf(folder / "config.json"), Not(HasSubstr("top-secret")));
}

TEST_F(StoreWithADamagedKey, KeepsAPasswordMovedOutOfTheAddress) {
    must(platform::write_file(folder / "config.json", R"({"proxy": {"url": "http://me:top-secret@127.0.0.1:9"}})"));
    const auto store = must(state::Store::Open(folder.path()));
    must(store->SaveWindow({.Width = 300}));

    const network::Config expected{false, "http://127.0.0.1:9", "me", "top-secret"};
    EXPECT_EQ(store->Config().Proxy, expected);
    EXPECT_EQ(must(state::Store::Open(folder.path()))->Config().Proxy, expected);
}

}  // namespace
}  // namespace reelwatch
