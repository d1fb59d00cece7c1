/*
 * Checks what happens to saved secrets when the key that protects them is a different one or is
 * damaged. One settings file is saved, read and saved again while the key folder changes, and its
 * raw JSON is compared to see which secrets were rewritten.
 */
#include "home.h"

// On Linux the key is a file, so a test can stand for another account by pointing at another folder.

namespace reelkeeper {
namespace {

using Settings = InHome;
using testing::AllOf;

TEST_F(Settings, KeepSecretsThatAnotherKeyCannotOpenUntilNewOnesAreEntered) {
    const AppSettings settings{.proxy = "http://u:hunter2@h:1", .cookie = "sessionid=c00kie"};
    must(save_settings_file(settings, must(settings_path())));
    const auto stored = [&] {
        const Json file = Json::parse(content_of(must(settings_path())));
        return std::pair(file.at("proxy"), file.at("cookie"));
    };
    const auto first = stored();

    const harness::Scratch another_key;
    // Moves the key folder but not the settings file, and lasts until the end of the test.
    const harness::ScopedVariable as_another("XDG_CONFIG_HOME", another_key.path().text());
    AppSettings unopened = must(read_settings_file(must(settings_path())));
    EXPECT_EQ(unopened.proxy, "");
    EXPECT_EQ(unopened.cookie, "");
    EXPECT_THAT(unopened_secrets_notice(unopened),
                AllOf(HasSubstr("Cookie和代理无法在此账户读取"), Not(HasSubstr("hunter2")), Not(HasSubstr("c00kie"))));
    unopened.quality = Quality::sd;
    // The secrets read as empty here, yet saving must put the stored text back untouched, or
    // changing the quality would erase them for the account that can open them.
    EXPECT_EQ(must(save_settings_file(unopened, must(settings_path()))), "");
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(load_settings().quality, Quality::sd);

    // Replaces the cookie alone; the proxy stays unopened until it is entered too.
    unopened.cookie = "sessionid=new";
    must(save_settings_file(unopened, must(settings_path())));
    const AppSettings changed = load_settings();
    EXPECT_EQ(changed.cookie, "sessionid=new");
    EXPECT_TRUE(changed.stored_proxy.unopened());
    EXPECT_EQ(unopened_secrets_notice(changed).find("Cookie"), std::string::npos);

    const auto key = harness::files_under(another_key.path()).at(0);
    must(platform::write_file(key, "damaged"));
    AppSettings damaged = load_settings();
    EXPECT_THAT(unopened_secrets_notice(damaged), HasSubstr(key.text()));
    // A new secret cannot be protected with a damaged key, so the save succeeds for the other
    // settings and returns a notice that names the key file, not the secret.
    damaged.cookie = "sessionid=newer";
    damaged.quality = Quality::hd;
    EXPECT_THAT(must(save_settings_file(damaged, must(settings_path()))),
                AllOf(HasSubstr("其他设置已保存"), HasSubstr(key.text()), Not(HasSubstr("newer"))));
    EXPECT_EQ(load_settings().quality, Quality::hd);
}

}  // namespace
}  // namespace reelkeeper
