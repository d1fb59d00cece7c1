#include <algorithm>

#include "platform/json.h"
#include "state/store.h"
#include "testing/ordeal_posix.h"
#include "testing/tiktok.h"

namespace reelwatch {
namespace {

using harness::must;
using platform::Path;

class Faults : public harness::Ordeal {
protected:
    Faults() {
        state::Config config = state::Defaults();
        config.RecordingPath = recordings.text();
        config.PollSeconds = 10;
        config.RequestDelaySeconds = 1;
        config.SplitMinutes = 1;
        config.DeleteRawAfterProcessing = true;

        const auto store = must(state::Store::Open(home_));
        must(store->SaveConfig(config));
        must(store->Update([](state::Data& data) -> fault::Result<void> {
            for (int number = 0; number < streamers; ++number) data.Streamers.push_back({.ID = id(number)});
            return {};
        }));
        internet.route("*", std::string(harness::TikTok::media_path) + "*", serving(show));
    }

    platform::Command prepare() override {
        return {harness::helper_program("reelwatch"), {"-config-dir", home_.text()}};
    }

    void set_live(bool live) override {
        for (int number = 0; number < streamers; ++number) {
            tiktok_.go_live(id(number), "");
            if (!live) tiktok_.go_offline(id(number));
        }
    }

    int queries() const override {
        return static_cast<int>(internet.requests(harness::TikTok::web_lookup_path).size());
    }

    int unfinished() override {
        EXPECT_EQ(read("config.json").at("split_minutes"), 1);
        const platform::Json data = read("data.json");
        EXPECT_EQ(data.at("streamers").size(), std::size_t{streamers});
        const auto is_open = [](const platform::Json& entry) { return entry.at("ended_at") == "0001-01-01T00:00:00Z"; };
        return static_cast<int>(std::ranges::count_if(data.at("recordings"), is_open));
    }

private:
    static std::string id(int number) { return "streamer" + std::to_string(number); }

    platform::Json read(std::string_view name) const {
        return must(platform::parse_json(must(platform::read_file(home_ / name))));
    }

    const Path home_ = drive.path() / "TikTok";
    harness::TikTok tiktok_{internet};
};

TEST_F(Faults, NothingIsLostToKillsFullDisksAndLostFolders) {
    suffer_blows();
}

TEST_F(Faults, ManyShortRecordingsLeaveNothingBehind) {
    suffer_short_recordings();
}

}  // namespace
}  // namespace reelwatch
