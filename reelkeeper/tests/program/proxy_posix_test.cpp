#include "store/database.h"
#include "store/rooms.h"
#include "store/settings.h"
#include "testing/douyin.h"
#include "testing/running_posix.h"
#include "testing/support.h"

namespace reelkeeper {
namespace {

using harness::eventually;
using harness::must;
using platform::Path;

/// The release program, monitoring one room continuously, behind a proxy that records what passes through it. Its
/// stream is also offered over RTMP, from a host that must see nothing.
class BehindAProxy : public testing::Test {
protected:
    BehindAProxy() {
        must(platform::create_folders(program_.parent()));
        must(platform::write_file(program_, must(platform::read_file(harness::helper_program("reelkeeper")))));
        must(platform::make_executable(program_));
        must(platform::create_folders(settings_file_.parent()));
        Database db = must(open_database(database_file_));
        must(insert_room(db, {.platform = "douyin", .room_id = "1"}));
    }

    /// Starts the program with this proxy setting, the room armed and due.
    harness::RunningProgram start(const std::string& proxy) {
        must(save_settings_file(
            {.proxy = proxy, .recordings_dir = (folder_ / "recordings").text(), .db_path = database_file_.text()},
            settings_file_));
        must(
            connect().execute("UPDATE live_rooms SET auto_record_enabled = 1, auto_monitor_mode = 'continuous', "
                              "auto_record_retry_at = NULL, auto_record_error = NULL"));
        return harness::RunningProgram(
            {program_, {}, {{"USERNAME", "viewer"}, {"SSL_CERT_FILE", proxy_.authority_file().text()}}});
    }

    std::string room_error() const {
        return must(connect().query_one<std::optional<std::string>>("SELECT auto_record_error FROM live_rooms"))
            .value_or("");
    }

    Connection connect() const {
        Connection db = must(Connection::open(database_file_.text()));
        must(db.query_one<std::int64_t>("PRAGMA busy_timeout = 30000"));
        return db;
    }

    const harness::Scratch folder_;
    harness::Internet internet_;
    const harness::Online online_{internet_};
    harness::Internet proxy_;
    harness::Douyin douyin_{proxy_};
    const harness::Listener rtmp_host_;
    const std::shared_ptr<harness::Broadcast> show_ = std::make_shared<harness::Broadcast>(
        harness::make_flv({.seconds = 4, .width = 64, .height = 36}), harness::Playback{.speed = 1, .endless = true});
    const Path program_ = folder_ / "reelkeeper/reelkeeper";
    const Path settings_file_ = folder_ / "用户数据/viewer/抖音/.reelkeeper/settings.json";
    const Path database_file_ = settings_file_.parent() / "reelkeeper.db";
};

TEST_F(BehindAProxy, RecordsOnlyThroughItOrNotAtAll) {
    const std::string rtmp = fmt::format("rtmp://127.0.0.1:{}/live/1", rtmp_host_.port());
    douyin_.set_room("1", {.live = true, .broadcast = show_, .more_addresses = {{"ORIGIN", rtmp}}});
    {
        harness::RunningProgram program = start(fmt::format("127.0.0.1:{}", proxy_.port()));
        ASSERT_TRUE(eventually([&] { return show_->viewers() > 0 || rtmp_host_.connections() > 0; }))
            << program.errors();
        EXPECT_EQ(rtmp_host_.connections(), 0);
        EXPECT_EQ(program.quit(), 0) << program.errors();
    }

    // FFmpeg takes an "https://" proxy for none at all, and would fetch this address directly.
    douyin_.set_room("1", {.live = true, .address = fmt::format("http://127.0.0.1:{}/1", rtmp_host_.port())});
    harness::RunningProgram program = start(fmt::format("https://localhost:{}", proxy_.port()));
    ASSERT_TRUE(eventually([&] { return !room_error().empty(); })) << program.errors();
    EXPECT_THAT(room_error(), testing::HasSubstr("FFmpeg 不支持 HTTPS 代理，会绕过代理直连直播流，因此没有开始录制。"));
    EXPECT_EQ(program.quit(), 0) << program.errors();

    EXPECT_EQ(rtmp_host_.connections(), 0);
    EXPECT_EQ(show_->connections(), 1);
    EXPECT_THAT(proxy_.requests("/stream/1"), testing::Not(testing::IsEmpty()));
    EXPECT_THAT(internet_.requests(), testing::IsEmpty());
}

}  // namespace
}  // namespace reelkeeper
