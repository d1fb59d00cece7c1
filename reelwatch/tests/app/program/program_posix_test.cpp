#include <signal.h>

#include "program.h"
#include "testing/tiktok.h"

namespace reelwatch {
namespace {

using harness::must;

TEST_F(Program, EndsItsRecordingProperlyWhenTerminated) {
    harness::Internet internet;
    harness::TikTok tiktok(internet);
    const harness::Online online(internet);
    tiktok.go_live("alice", harness::make_flv(), {.speed = 4, .endless = true});

    const platform::Path recordings = scratch / "recordings";
    must(store()->SaveConfig({.RecordingPath = recordings.text(), .Notifications = false, .PostProcess = false}));
    must(store()->Update([](state::Data& data) {
        data.Streamers.push_back({.ID = "alice"});
        return fault::Result<void>();
    }));

    platform::Process process = start();
    ASSERT_TRUE(harness::eventually([&] {
        const auto history = store()->Data().Recordings;
        return !history.empty() && must(platform::status(history[0].Path)).size > 20'000;
    }));
    for (const int request : {SIGTERM, SIGINT}) kill(static_cast<pid_t>(process.id()), request);
    EXPECT_EQ(must(process.wait()), 0);

    const auto history = store()->Data().Recordings;
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].Finished());
    EXPECT_EQ(history[0].Error, "");
    EXPECT_EQ(history[0].Bytes, must(platform::status(history[0].Path)).size);
    EXPECT_GT(harness::decode(history[0].Path).video_frames, 0);
}

}  // namespace
}  // namespace reelwatch
