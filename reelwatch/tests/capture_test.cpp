/*
 * Tests how recordings are named and how a live FLV stream is cut into clips. The splitting tests
 * feed a generated stream through a reader that returns uneven pieces, then compare the clips on
 * disk with the bytes that went in. Together they hold that cuts depend on the stream's own
 * timestamps and size, that no byte is lost and that an existing file is left alone.
 */
#include "recording/capture.h"

#include "recording/names.h"
#include "recording/split.h"
#include "support.h"

namespace reelwatch {
namespace {

using harness::Flv;
using harness::FlvTag;
using harness::VideoCodec;

TEST(Names, AreSafeOnEverySystem) {
    const std::pair<std::string, std::string> cases[] = {
        {"Live: A/B?\n", "Live_ A_B__"},
        {" .. ", "stream"},
        {"aux.stream", "_aux.stream"},
        {"LPT0", "LPT0"},
        {"a\xFF", "a\uFFFD"},
        {std::string(89, 'a') + "主播", std::string(89, 'a') + "主"},
    };
    // Windows reserves "aux" even with an extension, but not "LPT0". A name of only dots and
    // spaces falls back to "stream", an invalid byte becomes U+FFFD, and a long name is cut
    // between whole characters.
    for (const auto& [text, name] : cases) EXPECT_EQ(recording::safeName(text), name);
}

TEST(Names, FollowTheFolderSettings) {
    state::Config config{.RecordingPath = "videos"};
    const auto path = [&] {
        return recording::recordingPath(*platform::from_local({2026, 1, 2, 3, 4, 5}), "0a1b2c3d",
                                        {.ID = "alice", .CustomName = "../x"}, config);
    };
    const std::string stem = "@alice_2026-01-02_03-04-05_0a1b2c3d";
    // The "../" of the custom name is neutralised, so it cannot lead out of the recording folder.
    EXPECT_EQ(path(), Path("videos") / "@alice__x" / (stem + ".flv"));
    config.FolderPerStreamer = false;
    config.SplitMinutes = 1;
    EXPECT_EQ(path(), Path("videos") / stem / (stem + "_part001.flv"));
    // The part number has at least three digits and simply grows beyond 999.
    EXPECT_EQ(recording::clipPath(path(), 1000).name(), stem + "_part1000.flv");
}

/// Hands out its bytes in pieces that end anywhere in a tag.
class Trickle final : public platform::Reader {
public:
    explicit Trickle(std::string_view bytes) : rest_(bytes) {}

    platform::Result<std::size_t> read(std::span<char> buffer) override {
        // A fixed sequence of sizes, so failures repeat: the first pieces are 8 and 225 bytes, and
        // 8 already ends inside the 9-byte FLV header. Adding 1 below keeps a piece from being
        // empty, so a count of zero means the end.
        piece_ = (piece_ * 31 + 7) % 9001;
        const std::size_t count = rest_.copy(buffer.data(), std::min(buffer.size(), piece_ + 1));
        rest_.remove_prefix(count);
        return count;
    }

private:
    std::string_view rest_;
    std::size_t piece_ = 0;
};

class Splitting : public testing::Test {
protected:
    /// The files that `stream` is cut into.
    std::vector<std::string> split(const std::string& stream, recording::splitCapture::limits limit) {
        // The run number keeps the clips of several splits in one test apart.
        const Path first = scratch / (std::to_string(++runs) + "_part001.flv");
        auto writer = must(recording::syncWriter::create(first, platform::Clock::system()));
        std::vector<std::string> files;
        Trickle body(stream);
        recording::tagReader reader(body);
        recording::splitCapture capture(writer, {}, limit, [&](auto clip) { files.push_back(contentsOf(clip.Path)); });
        last = writer.finish(fault::ErrorOf(capture.copyFLV(reader)));
        // The callback receives only the clips closed along the way; the last one is known from
        // finish().
        files.push_back(contentsOf(last.Path));
        return files;
    }

    harness::Scratch scratch;
    int runs = 0;
    recording::Result last;
};

TEST_F(Splitting, CountsOnlyTheTimeThatTheLeadingTrackMovesForward) {
    const Flv video = Flv::parse(harness::make_flv({.seconds = 4}));
    EXPECT_EQ(split(video.bytes(), {2s}).size(), 2u);
    EXPECT_EQ(split(harness::make_flv({.seconds = 4, .video = VideoCodec::hevc}), {2s}).size(), 2u);
    // The appended copy starts again at timestamp 0. The step back counts for nothing and both
    // advances add up, to more than 5 s but less than 8 s.
    EXPECT_EQ(split(Flv(video).append(video, 0).bytes(), {5s}).size(), 2u);
    EXPECT_EQ(split(Flv(video).append(video, 0).bytes(), {8s}).size(), 1u);
    // One byte is exceeded at once, yet 4 s of video give only four clips, because a cut waits for
    // a tag that a clip can start with.
    EXPECT_EQ(split(video.bytes(), {.size = 1}).size(), 4u);

    Flv audio = Flv::parse(harness::make_flv({.seconds = 5, .video = VideoCodec::none}));
    EXPECT_EQ(split(audio.bytes(), {2s}).size(), 3u);
    audio.header[4] |= 1;  // Video is announced, and may still come.
    EXPECT_EQ(split(audio.bytes(), {2s}).size(), 1u);
}

TEST_F(Splitting, KeepsEveryByteOfAnOddStream) {
    EXPECT_THAT(split("this is not an FLV", {.size = 1}), ElementsAre("this is not an FLV"));

    Flv flv = Flv::parse(harness::make_flv({.seconds = 1}));
    flv.tags.insert(flv.tags.end(),
                    {{FlvTag::video, 0, ""}, {FlvTag::audio, 0, "x"}, {99, 0, std::string(300000, 'x')}});
    // The last tag takes 11 + 300,000 + 4 bytes, so leaving out 300,010 ends the stream 5 bytes
    // into its header. Leaving out 1 ends it within the closing size field.
    for (const std::size_t missing : {0, 1, 300010}) {
        const std::string stream = flv.bytes().substr(0, flv.bytes().size() - missing);
        EXPECT_TRUE(split(stream, {1h}) == std::vector{stream});
        EXPECT_EQ(last.TransportEnded, missing > 0);
    }
}

TEST_F(Splitting, NeverOverwritesAClip) {
    // The first split of a test starts at 1_part001.flv, so this is the name its second clip will
    // want.
    must(platform::write_file(scratch / "1_part002.flv", "somebody's"));
    const std::string stream = harness::make_flv();
    const std::string saved = split(stream, {1s}).at(0);
    EXPECT_TRUE(stream.starts_with(saved));
    // 0x17 opens an AVC keyframe tag: the keyframe that should have begun the second clip is kept
    // in the first.
    EXPECT_EQ(Flv::parse(saved).tags.back().data[0], '\x17');
    EXPECT_THAT(fault::Reason(last.Err), StartsWith("could not create the next raw FLV clip"));
    EXPECT_TRUE(fault::RequiresAction(last.Err));
    EXPECT_EQ(contentsOf(scratch / "1_part002.flv"), "somebody's");
}

}  // namespace
}  // namespace reelwatch
