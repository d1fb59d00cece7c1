#include "platform/environment.h"
#include "platform/json.h"
#include "platform/process.h"
#include "state/store.h"
#include "testing/support.h"
#include "testing/tiktok.h"

namespace reelwatch {
namespace {

using harness::must;
using platform::Path;

// scripts/test unpacks the zip and names the program in it. Nothing else on the search path holds its libraries.
TEST(Package, RecordsAndConvertsWhereItWasUnpacked) {
    const Path program = platform::environment("UNPACKED_REELWATCH").value();
    const Path home = program.parent().parent() / "用户数据/观众 甲/TikTok";
    must(platform::remove_tree(home));

    const harness::Scratch recordings;
    {
        const auto store = must(state::Store::Open(home));
        state::Config config = state::Defaults();
        config.RecordingPath = recordings.path().text();
        config.Cookie = "sessionid=0123456789abcdef0123456789abcdef";
        must(store->SaveConfig(config));
        must(store->Update([](state::Data& data) -> fault::Result<void> {
            data.Streamers.push_back({.ID = "alice"});
            return {};
        }));
    }

    harness::Internet internet;
    const harness::Online online(internet);
    harness::TikTok tiktok(internet);
    tiktok.add_streamer("alice", "爱丽丝 & <co>");
    const auto show = tiktok.go_live("alice", harness::make_flv());

    const platform::Command command{program, {}, {{"USERNAME", "观众 甲"}}};
    platform::Process running = must(platform::Process::start(command));
    ASSERT_TRUE(harness::eventually([&] { return show->connections() > 0 || running.exit_code(); }));
    ASSERT_EQ(running.exit_code(), std::nullopt) << platform::read_tail(running.errors(), 4096);
    tiktok.go_offline("alice");

    platform::Json entry;
    ASSERT_TRUE(harness::eventually([&] {
        const auto data = platform::parse_json(platform::read_file(home / "data.json").value_or(""));
        if (data && !data->at("recordings").empty()) entry = data->at("recordings").front();
        return entry.contains("processed_path");
    })) << entry;
    EXPECT_EQ(must(platform::read_file(entry.at("path").get<std::string>())), show->flv());
    const harness::Decoded copy = harness::decode(entry.at("processed_path").get<std::string>());
    EXPECT_EQ(copy.errors, "");
    EXPECT_EQ(copy.video_frames, 30);

    // The cookie went through the system's data protection in one process and came out in another.
    EXPECT_THAT(must(platform::read_file(home / "config.json")), testing::Not(testing::HasSubstr("0123456789abcdef")));
    EXPECT_THAT(internet.requests(harness::TikTok::web_lookup_path).at(0).headers.first("Cookie").value(),
                testing::HasSubstr("0123456789abcdef"));

    EXPECT_EQ(must(platform::run(command)).exit_code, 0);
    EXPECT_EQ(running.exit_code(), std::nullopt);
}

}  // namespace
}  // namespace reelwatch
