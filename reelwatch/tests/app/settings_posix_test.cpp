/*
 * Checks that secrets encrypted under one key survive a session in which that key is unavailable.
 * The store is reopened with the configuration folder redirected to an empty one, the user is told
 * and saves an unrelated setting, and the first key must then still open both secrets.
 */
#include <QDoubleSpinBox>

#include "platform/json.h"
#include "window_fixture.h"

// On Linux the key is a file, so a test can stand for another account by pointing at another folder.

namespace reelwatch::app {
namespace {

using harness::must;

TEST_F(Window, KeepsSecretsThatAnotherKeyCannotOpenAndSaysSo) {
    configure([](state::Config& config) {
        config.Cookie = "sessionid=hush";
        config.Proxy = {.URL = "http://127.0.0.1:9", .Username = "u", .Password = "hunter2"};
    });
    // Reads the values as they stand in the file, not through the store, which could not decrypt
    // them under the other key.
    const auto secrets = [&] {
        const auto file = must(platform::parse_json(must(platform::read_file(store->Directory() / "config.json"))));
        return std::pair(file.at("tiktok_cookies"), file.at("proxy").at("password"));
    };
    const auto first = secrets();
    {
        const harness::Scratch anotherKey;
        const harness::ScopedVariable asAnother("XDG_CONFIG_HOME", anotherKey.path().text());
        store = must(state::Store::Open(store->Directory()));
        open();
        EXPECT_TRUE(toasted(tr("The saved TikTok cookie and proxy password could not be read on this account. Enter "
                               "them again in Settings.")
                                .toStdString()));
        press("Settings");
        type<QDoubleSpinBox>("Normal interval (seconds)", "10");
        press("Save settings");
        ASSERT_TRUE(toasted("Settings saved"));
        EXPECT_EQ(store->Config().PollSeconds, 10);
        // Saving must write the unreadable values back untouched; writing them as empty would lose
        // them for good.
        EXPECT_EQ(secrets(), first);
        model->finish();
    }
    // The block has ended, so the redirection is gone and the original key is found again.
    const state::Config config = must(state::Store::Open(store->Directory()))->Config();
    EXPECT_EQ(config.Cookie, "sessionid=hush");
    EXPECT_EQ(config.Proxy.Password, "hunter2");
}

}  // namespace
}  // namespace reelwatch::app
