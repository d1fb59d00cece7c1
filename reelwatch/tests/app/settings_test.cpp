#include <zip.h>

#include <QDoubleSpinBox>

#include "ffmpeg/find.h"
#include "ffmpeg/install.h"
#include "platform/crypto.h"
#include "window_fixture.h"

namespace reelwatch::app {
namespace {

using harness::must;

constexpr char session[] = "0123456789abcdef0123456789abcdef";

/// Serves a working download of FFmpeg, for whichever provider this system uses.
void offerFFmpeg(harness::Internet& internet, const platform::Path& archive) {
    // libzip reads `program` only when the archive is closed, so the string has to live until
    // zip_close, and the file can be read back only after it.
    zip_t* zip = zip_open(archive.text().c_str(), ZIP_CREATE, nullptr);
    const std::string program = must(platform::read_file(harness::helper_program("fake_ffmpeg")));
    zip_file_add(zip, must(ffmpeg::ManagedPath()).name().c_str(),
                 zip_source_buffer(zip, program.data(), program.size(), 0), 0);
    zip_set_file_compression(zip, 0, ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(zip), 0);

    const std::string bytes = must(platform::read_file(archive));
    platform::Sha256 hash;
    hash.update(bytes);
    const ffmpeg::source from = must(ffmpeg::sourceFor(platform::this_system, platform::architecture()));
    // One route answers for every host: paths ending in .sha256 get the checksum line, all others
    // the archive. Both are captured by value, because requests arrive after this function has
    // returned.
    internet.route("*", "*", [bytes, checksum = hash.finish() + " " + from.archiveName](harness::Exchange& exchange) {
        exchange.reply(200, exchange.request().path.ends_with(".sha256") ? checksum : bytes);
    });
}

TEST_F(Window, SavesTheFormAndLocksItMeanwhile) {
    open();
    press("Settings");
    type<QDoubleSpinBox>("Normal interval (seconds)", "10.5");
    choose("Split recordings", "By file size");
    // The size follows the unit: 1.005 GB becomes 1005 MB, which is stored as 1,005,000,000 bytes.
    type<QDoubleSpinBox>("Split file size", "1.005");
    choose("Split size unit", "MB");
    EXPECT_EQ(find<QDoubleSpinBox>("Split file size").text(), "1005");
    press("Delete original FLV after processing");
    // Turning the processed copy off also clears the deletion chosen just before, as without a
    // copy the original is the only recording.
    press("Create a processed copy with FFmpeg");
    EXPECT_FALSE(find<QAbstractButton>("Delete original FLV after processing").isChecked());
    choose("Appearance", "dark");
    EXPECT_TRUE(currentTheme().dark);

    state::Config expected = store->Config();
    expected.Theme = "dark";
    expected.PollSeconds = 10;
    expected.SplitBytes = 1'005'000'000;
    expected.SplitSizeUnit = "MB";
    expected.PostProcess = false;

    // Looked up before saving, because find() waits for a visible control and would throw once the
    // warning is hidden.
    const auto& warning = find<QLabel>("Unsaved settings");
    const auto& interval = find<QDoubleSpinBox>("Normal interval (seconds)");
    press("Save settings");
    EXPECT_FALSE(interval.isEnabled());
    ASSERT_TRUE(toasted("Settings saved"));
    // The window's geometry is stored along with the settings and cannot be predicted here, so it
    // is taken over before comparing.
    expected.Window = store->Config().Window;
    EXPECT_EQ(store->Config(), expected);
    EXPECT_TRUE(interval.isEnabled());
    // The 10.5 typed above was saved as 10, and the field is reloaded to show it.
    EXPECT_EQ(interval.text(), "10");
    EXPECT_FALSE(warning.isVisible());
}

TEST_F(Window, KeepsTheEditsOfARefusedSave) {
    open();
    press("Settings");
    // 900 s is above the low-priority interval, which the test leaves as it was, so the two no
    // longer fit together and the save is refused.
    type<QDoubleSpinBox>("Normal interval (seconds)", "900");
    press("Save settings");
    EXPECT_TRUE(toasted("low-priority interval must be at least the normal interval and at most 7200 seconds"));
    EXPECT_TRUE(find<QDoubleSpinBox>("Normal interval (seconds)").isEnabled());
    EXPECT_EQ(model->form.normalSeconds, 900);
}

TEST_F(Window, ValidatesAnAccountOnceTheTypingPauses) {
    tiktok.sign_in(session, "me", "My Name");
    // Nobody is signed in with this cookie, so the check at start-up fails. It accounts for the
    // first of the two requests counted below.
    configure([](state::Config& config) { config.Cookie = "sessionid=stale"; });
    open();
    const auto badgeSays = [&](const QString& text) {
        return soon([&] { return find<QAbstractButton>("TikTok session").accessibleDescription().startsWith(text); });
    };
    EXPECT_TRUE(badgeSays(tr("Session expired")));

    press("TikTok session");
    EXPECT_EQ(find<QLineEdit>("TikTok sessionid").echoMode(), QLineEdit::Password);
    // This types 32 characters, yet only one further request may follow.
    type("TikTok sessionid", session);
    EXPECT_TRUE(shows("Authenticated as My Name · @me"));
    EXPECT_EQ(internet.requests(harness::TikTok::account_path).size(), 2u);
    EXPECT_TRUE(badgeSays(tr("Session changes unsaved")));

    press("Save settings");
    EXPECT_TRUE(badgeSays("My Name\n@me"));
}

TEST_F(Window, DiscardsAValidationThatAnEditOvertook) {
    tiktok.sign_in(session, "me", "My Name");
    open();
    press("Settings");
    type("TikTok sessionid", session);
    // Found before the first click: find() runs the event loop, which could let the first check
    // finish before the edit.
    auto& proxy = find<QAbstractButton>("Enable proxy connection");
    find<QAbstractButton>("Validate account").click();
    proxy.click();

    // The second check goes through the edited proxy, which has no address yet.
    ASSERT_TRUE(soon([&] { return model->session.state().error.has_value(); }));
    EXPECT_EQ(model->session.state().message, model->form.cfg.Proxy.Validate().error().text());
    EXPECT_FALSE(model->session.state().account);
}

TEST_F(Window, OffersAMissingFFmpegAndLeavesNothingOfACancelledDownload) {
    // The reply never comes, so the download is certain to be running when it is cancelled.
    internet.route("*", "*", [](harness::Exchange& exchange) { exchange.stall(); });
    configure([&](state::Config& config) { config.FFmpegPath = (scratch / "nowhere").text(); });
    open();
    press("Download and install");
    ASSERT_TRUE(soon([&] { return internet.requests().size() == 1; }));
    press("Cancel download");
    EXPECT_TRUE(shows("Download canceled. You can retry whenever you’re ready."));
    EXPECT_THAT(toasts, testing::IsEmpty());

    press("Download and install");
    ASSERT_TRUE(soon([&] { return internet.requests().size() == 2; }));
    // Closing is tried again until the window accepts it, with the second download still under
    // way.
    ASSERT_TRUE(soon([&] { return window->close(); }));
    EXPECT_THAT(must(platform::list_folder(must(ffmpeg::ManagedPath()).parent())), testing::IsEmpty());
}

TEST_F(Window, ReportsAFinishedInstallationDespiteALateCancel) {
    offerFFmpeg(internet, scratch / "download.zip");
    configure([&](state::Config& config) { config.FFmpegPath = (scratch / "nowhere").text(); });
    open();
    press("Download and install");
    // Without the event loop, so that the dialog has yet to hear of it.
    ASSERT_TRUE(harness::eventually([&] { return store->Config().FFmpegPath == must(ffmpeg::ManagedPath()).text(); }));
    // The new path is already stored by now, so there is nothing left to cancel and the success
    // must still be announced.
    model->setup.cancelDownload();

    EXPECT_TRUE(toasted("FFmpeg installed. You’re ready to record."));
    EXPECT_TRUE(shows("●  FFmpeg 已就绪"));
    EXPECT_FALSE(model->dialogs.ffmpegOpen);
    // The form has to take over the installed path as well, or it would show an edit that the user
    // never made.
    EXPECT_FALSE(model->form.unsavedSettings(store->Config()));
}

TEST_F(Window, ChecksFFmpegSilentlyAtFirstAndAloudOnRequest) {
    configure([&](state::Config& config) {
        config.FFmpegPath = (scratch / "nowhere").text();
        config.PostProcess = false;
    });
    open();
    // Waits for the check to end; before that, the absence of a dialog and of toasts would prove
    // nothing.
    ASSERT_TRUE(soon([&] { return !model->setup.checking(); }));
    EXPECT_FALSE(model->dialogs.ffmpegOpen);
    EXPECT_THAT(toasts, testing::IsEmpty());

    press("Settings");
    press("Check again");
    EXPECT_TRUE(toasted("FFmpeg was not found; install it from Settings"));
    // The path is typed but not saved, so the second check has to use what the form holds.
    type("FFmpeg executable", "ffmpeg");
    press("Check again");
    EXPECT_TRUE(toasted("FFmpeg is ready"));
}

}  // namespace
}  // namespace reelwatch::app
