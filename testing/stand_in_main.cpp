// The stand-in services as a program, for trying the recorders without the internet. It prints the variables that lead
// a program to it, then an empty line, and runs until its standard input ends.

#include <fmt/format.h>

#include <cstdio>
#include <exception>

#include "platform/environment.h"
#include "testing/douyin.h"
#include "testing/tiktok.h"

namespace {

void serve() {
    const std::string flv =
        harness::make_flv({.seconds = 4, .width = 640, .height = 360, .frame_rate = 25, .keyframe_every = 25});
    const harness::Playback live{.speed = 1, .endless = true};

    harness::Internet internet;
    harness::Douyin douyin(internet);
    douyin.set_room("123456789", {.nickname = "演示主播",
                                  .title = "测试画面，全天直播",
                                  .live = true,
                                  .broadcast = std::make_shared<harness::Broadcast>(flv, live)});
    douyin.set_room("987654321", {.nickname = "休息中的主播", .title = "明晚八点见"});

    harness::TikTok tiktok(internet);
    tiktok.add_streamer("demo", "Demo channel");
    tiktok.go_live("demo", flv, live);
    tiktok.add_streamer("resting", "Resting channel");

    platform::write_standard_output(fmt::format("https_proxy={0}\nhttp_proxy={0}\nSSL_CERT_FILE={1}\n\n",
                                                internet.proxy_url(), internet.authority_file().text()));
    while (std::getchar() != EOF) continue;
}

}  // namespace

int main() {
    try {
        serve();
        return 0;
    } catch (const std::exception& error) {
        platform::write_standard_error(fmt::format("{}\n", error.what()));
        return 1;
    }
}
