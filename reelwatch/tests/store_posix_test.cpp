#include "platform/secret.h"
#include "state/store.h"
#include "support.h"

// On Linux the key is a file, so a test can damage it.

namespace reelwatch {
namespace {

TEST(StoreWithADamagedKey, KeepsAPasswordMovedOutOfTheAddress) {
    const harness::Scratch home;
    const harness::ScopedVariable asUser("XDG_CONFIG_HOME", home.path().text());
    must(platform::protect_secret("made the key"));
    must(platform::write_file(harness::files_under(home.path()).at(0), "damaged"));

    const harness::Scratch folder;
    must(platform::write_file(folder / "config.json", R"({"proxy": {"url": "http://me:top-secret@127.0.0.1:9"}})"));
    const auto store = must(state::Store::Open(folder.path()));
    must(store->SaveWindow({.Width = 300}));

    const network::Config expected{false, "http://127.0.0.1:9", "me", "top-secret"};
    EXPECT_EQ(store->Config().Proxy, expected);
    EXPECT_EQ(must(state::Store::Open(folder.path()))->Config().Proxy, expected);
}

}  // namespace
}  // namespace reelwatch
