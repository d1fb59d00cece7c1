#include "one_room_posix.h"
#include "testing/douyin.h"

namespace reelkeeper {
namespace {

using harness::eventually;
using harness::must;

/// The room, behind a proxy that records what passes through it. Its stream is also offered over RTMP, from a host that
/// must see nothing.
class BehindAProxy : public OneRoom {
protected:
    /// Starts the program with this proxy setting.
    harness::RunningProgram start(const std::string& proxy) {
        return OneRoom::start({.proxy = proxy}, {{"SSL_CERT_FILE", proxy_.authority_file().text()}});
    }

    std::string room_error() const {
        return must(connect().query_one<std::optional<std::string>>("SELECT auto_record_error FROM live_rooms"))
            .value_or("");
    }

    harness::Internet proxy_;
    harness::Douyin douyin_{proxy_};
    const harness::Listener rtmp_host_;
    const std::shared_ptr<harness::Broadcast> show_ = std::make_shared<harness::Broadcast>(
        harness::make_flv({.seconds = 4, .width = 64, .height = 36}), harness::Playback{.speed = 1, .endless = true});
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
    EXPECT_THAT(internet.requests(), testing::IsEmpty());
}

}  // namespace
}  // namespace reelkeeper
