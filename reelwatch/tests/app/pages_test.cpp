#include <QClipboard>
#include <QScrollBar>

#include "window_fixture.h"

namespace reelwatch::app {
namespace {

using namespace std::chrono_literals;
using harness::must;

TEST_F(Window, RecordsAnAddedStreamerAndShowsItsMp4) {
    tiktok.add_streamer("alice", "Live");
    const auto broadcast = tiktok.go_live("alice", harness::make_flv(), {.ending = harness::Ending::stall});
    open();
    EXPECT_TRUE(shows("No streamers yet"));

    press("+  Add streamer");
    type("New streamer ID", "https://www.tiktok.com/@Alice/live");
    press("Add streamer");
    ASSERT_TRUE(cellShows(0, 1, tr("Recording")));
    EXPECT_EQ(cellText(0, 0), "Live\n@alice");
    EXPECT_TRUE(soon([&] { return !model->avatars.avatar(tiktok.avatar_url("alice")).isNull(); }));
    ASSERT_TRUE(soon([&] {
        return platform::status(model->rowOf("alice")->Path).value_or(platform::FileStatus()).size ==
               std::ssize(broadcast->flv());
    }));

    pick(0, "Pause recording");
    EXPECT_TRUE(toasted("Recording paused; monitoring remains active"));
    EXPECT_TRUE(cellShows(0, 1, tr("Recording paused")));

    press("Recordings");
    ASSERT_TRUE(cellShows(0, 4, ".processed.mp4"));
    EXPECT_EQ(cellText(0, 0), "Live");
    pick(0, "Copy file path");
    const platform::Path copy = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(harness::decode(copy).video_frames, 30);

    pick(0, "Repair recording…");
    press("Create repaired MP4");
    ASSERT_TRUE(cellShows(0, 4, ".repaired.mp4"));

    press("Clear history…");
    press("Clear history");
    EXPECT_TRUE(toasted("1 recording removed from history. File kept."));
    EXPECT_TRUE(platform::is_file(copy));
}

TEST_F(Window, KeepsWhatWasTypedUntilAStreamerIsAdded) {
    edit([](state::Data& data) { data.Streamers = {{.ID = "alice", .Paused = true}}; });
    open();
    press("+  Add streamer");
    type("New streamer ID", "alice");
    QTest::keyClick(&find<QLineEdit>("New streamer ID"), Qt::Key_Return);
    EXPECT_TRUE(toasted("this streamer is already in the list"));
    QTest::keyClick(&find<QLineEdit>("New streamer ID"), Qt::Key_Escape);
    EXPECT_FALSE(model->dialogs.addOpen);

    press("+  Add streamer");
    EXPECT_EQ(find<QLineEdit>("New streamer ID").text(), "alice");
    type("New streamer ID", "bob");
    press("Add streamer");
    ASSERT_TRUE(cellShows(1, 0, "@bob"));
    press("+  Add streamer");
    EXPECT_EQ(find<QLineEdit>("New streamer ID").text(), "");
}

TEST_F(Window, OffersNoCommandWhileAnotherRuns) {
    edit([](state::Data& data) { data.Streamers = {{.ID = "alice", .Paused = true}}; });
    open();
    ASSERT_TRUE(cellShows(0, 0, "@alice"));

    std::stop_source running = occupy();
    for (const char* name : {"Pause recording", "Resume monitoring", "Set low priority", "Remove streamer…"})
        EXPECT_FALSE(item(0, name).isEnabled()) << name;
    pick(0, "Rename…");
    type("Streamer name", " <b>Cancel</b> ");
    EXPECT_FALSE(find<QAbstractButton>("Rename").isEnabled());
    running.request_stop();
    press("Rename");
    EXPECT_TRUE(cellShows(0, 0, "<b>Cancel</b>\n"));

    pick(0, "Remove streamer…");
    running = occupy();
    EXPECT_FALSE(find<QAbstractButton>("Remove streamer").isEnabled());
    running.request_stop();
    press("Remove streamer");
    EXPECT_TRUE(shows("No streamers yet"));
}

TEST_F(Window, MenuItemsDoAndPromiseOnlyWhatIsTrue) {
    configure([](state::Config& config) { config.PollingEnabled = false; });
    edit([](state::Data& data) { data.Streamers = {{.ID = "alice", .RecordingPaused = true}}; });
    open();
    ASSERT_TRUE(cellShows(0, 0, "@alice"));
    pick(0, "Resume recording");
    EXPECT_TRUE(toasted("Recording preference saved; monitoring is still paused"));

    item(0, "Set low priority");
    must(model->engine->Edit("alice", [](state::Streamer& streamer) { streamer.LowPriority = true; }));
    pick(0, "Set low priority");
    ASSERT_TRUE(soon([&] { return !model->busy(); }));
    EXPECT_TRUE(store->Streamers()[0].LowPriority);
}

TEST_F(Window, KeepsTheSelectionAndThePlaceInALongList) {
    configure([](state::Config& config) { config.PollingEnabled = false; });
    edit([](state::Data& data) {
        for (int number = 100; number < 600; ++number)
            data.Streamers.push_back({.ID = "user" + std::to_string(number)});
    });
    open();
    ASSERT_TRUE(cellShows(499, 0, "@user599"));
    list().scrollTo(list().model()->index(250, 0));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, middleOf(250, 0));
    const int offset = list().verticalScrollBar()->value();
    ASSERT_GT(offset, 0);
    const auto selected = [&] { return list().selectionModel()->selectedRows().value(0).data().toString(); };

    must(model->engine->Add("abel", ""));
    ASSERT_TRUE(cellShows(0, 0, "@abel"));
    press("Logs");
    press("Streamers");
    EXPECT_EQ(selected(), "user350\n@user350");
    EXPECT_EQ(list().verticalScrollBar()->value(), offset);

    type("Search streamers", "USER35");
    EXPECT_TRUE(shows("10 / 501 位主播"));
    EXPECT_EQ(selected(), "user350\n@user350");
    choose("Filter priority", "Low priority");
    EXPECT_TRUE(shows("No matching streamers"));
}

TEST_F(Window, LeadsFromAFailedCheckToItsLogAndARetry) {
    edit([](state::Data& data) { data.Streamers = {{.ID = "ghost"}}; });
    log->Write(logging::Level::info, "other", "<img src=x> unrelated");
    open();
    ASSERT_TRUE(cellShows(0, 1, tr("View logs")));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                      {list().columnViewportPosition(1) + 16, middleOf(0, 1).y() + 9});
    EXPECT_TRUE(shows("Logs for @ghost"));
    EXPECT_TRUE(shows(model->rowOf("ghost")->Error));

    tiktok.add_streamer("ghost", "Ghost");
    const QLabel& issue = find<QLabel>("Current issue");
    press("Retry check");
    EXPECT_TRUE(soon([&] { return !issue.isVisible(); }));

    type("Search logs", "unrelated");
    EXPECT_TRUE(shows("No matching log entries"));
    press("Show all streamers");
    EXPECT_TRUE(list().model()->index(0, 3).data(Qt::ToolTipRole).toString().contains("&lt;img src=x&gt;"));
    EXPECT_FALSE(item(0, "Copy diagnostic details").isEnabled());
    pick(0, "Copy message");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "<img src=x> unrelated");
    press("Clear view");
    EXPECT_TRUE(shows("No matching log entries"));
}

TEST_F(Window, ReportsAFailedConversionAndForgetsDeletedFiles) {
    const platform::Path file = scratch / "broken.flv";
    must(platform::write_file(file, "this is no video at all"));
    edit([&](state::Data& data) {
        data.Recordings = {{.ID = "1-alice",
                            .StreamerID = "alice",
                            .Path = file,
                            .StartedAt = clock.wall(),
                            .EndedAt = clock.wall(),
                            .Bytes = 23}};
    });
    open();
    press("Recordings");
    pick(0, "Convert to MP4");
    EXPECT_TRUE(toasted("录像修复失败"));  // The last thing that was tried.
    must(platform::remove_file(file));
    EXPECT_TRUE(shows("历史记录：0 条 · 清除记录不会删除文件"));
}

TEST_F(Window, AsksForAMissingAvatarOnceAMinuteAndOnlyOverHttps) {
    const std::string missing = "https://cdn.example/picture/missing";
    const std::string plain = "http://cdn.example/picture/plain";
    edit([&](state::Data& data) {
        data.Streamers = {{.ID = "a", .Avatar = plain, .Paused = true}, {.ID = "b", .Avatar = missing, .Paused = true}};
    });
    const platform::Instant began = clock.now();
    open();
    const auto requests = [&] {
        emit model->changed();
        return internet.requests("/picture/").size();
    };
    ASSERT_TRUE(soon([&] { return requests() == 1; }));
    ASSERT_TRUE(soon([&] {
        clock.advance(1s);
        return requests() > 1;
    }));
    EXPECT_GE(clock.now() - began, 60s);
    EXPECT_TRUE(internet.requests("/picture/plain").empty());
}

TEST_F(Window, AnnouncesARecordingAsTheSavedSettingsSay) {
    tiktok.go_live("alice", harness::make_flv(), {.ending = harness::Ending::stall});
    open();
    std::vector<std::string> announced;
    QObject::disconnect(&*model, &application::recordingAnnounced, nullptr, nullptr);  // Spares the real desktop.
    const QObject listener;
    QObject::connect(&*model, &application::recordingAnnounced, &listener,
                     [&](const std::string& name) { announced.push_back(name); });

    configure([](state::Config& config) { config.Notifications = true; });
    ASSERT_FALSE(model->form.cfg.Notifications);
    must(model->engine->Add("alice", "Cancel"));
    ASSERT_TRUE(soon([&] { return !announced.empty(); }));
    EXPECT_THAT(announced, testing::ElementsAre("Cancel"));
}

TEST_F(Window, StaysUntilTheShutDownIsDoneAndRemembersItsPlace) {
    open();
    window->setGeometry(30, 40, 1100, 700);
    std::stop_source running = occupy();
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    window->showMinimized();
    window->bringToFront();  // What a second start asks for.
    EXPECT_FALSE(window->isMinimized());
    running.request_stop();
    EXPECT_TRUE(soon([&] { return window->close(); }));

    window.reset();
    open();
    EXPECT_EQ(window->geometry(), QRect(30, 40, 1100, 700));
}

TEST_F(Window, APreviewSendsAndSavesNothing) {
    configure([](state::Config& config) { config.Cookie = "sessionid=0123456789abcdef"; });
    const std::string before = must(platform::read_file(scratch / "config" / "config.json"));
    open(true);
    EXPECT_TRUE(shows("6 位主播 · 2 个录制中 · 1 个录制已暂停 · 1 个监控已暂停"));
    EXPECT_FALSE(item(0, "Pause recording").isEnabled());
    pick(0, "View related logs");
    press("TikTok session");
    for (const char* name : {"Validate account", "Save settings", "Check again"})
        EXPECT_FALSE(find<QAbstractButton>(name).isEnabled()) << name;
    EXPECT_FALSE(model->session.state().validating);

    ASSERT_TRUE(soon([&] { return window->close(); }));
    EXPECT_TRUE(internet.requests().empty());
    EXPECT_EQ(must(platform::read_file(scratch / "config" / "config.json")), before);
}

}  // namespace
}  // namespace reelwatch::app
