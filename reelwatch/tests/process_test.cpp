#include "recording/process.h"

#include <algorithm>
#include <cstring>
#include <future>

#include "platform/text.h"
#include "recording/options.h"
#include "recording/publish.h"
#include "recording/sections.h"
#include "support.h"

namespace reelwatch {
namespace {

using harness::Decoded;
using harness::Flv;
using harness::FlvTag;
using harness::ScopedVariable;
using harness::VideoCodec;
using recording::Phase;

Flv flvOf(const harness::StreamRecipe& recipe = {}) {
    return Flv::parse(harness::make_flv(recipe));
}

/// The share of the time, in tenths of a second, in which a file sounds the streams' 440 Hz tone.
double shareOfTone(const Path& file) {
    const std::string bytes =
        harness::run_ffmpeg({"-i", file.text(), "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    const std::size_t windows = samples.size() / 800;
    double right = 0;
    for (std::size_t window = 0; window < windows; ++window) {
        int cycles = 0;
        for (std::size_t at = window * 800 + 1; at < (window + 1) * 800; ++at)
            cycles += samples[at - 1] < 0 && samples[at] >= 0;
        right += std::abs(cycles - 44) <= 1;
    }
    return right / static_cast<double>(windows);
}

/// The pictures that an MP4 holds. FFmpeg gives the last one of a re-encode no duration, so playing may not show it.
int storedFrames(const Path& file) {
    const std::string listing = harness::run_ffmpeg(
        {"-ignore_editlist", "1", "-i", file.text(), "-map", "0:v", "-c", "copy", "-f", "framecrc", "-"});
    return static_cast<int>(
        std::ranges::count_if(platform::split(listing, '\n'), [](auto line) { return line.starts_with("0,"); }));
}

class Processing : public testing::Test {
protected:
    using conversion = decltype(recording::ProcessWithProgress);

    /// Also makes sure that the raw file is unchanged and that nothing but a copy was added.
    fault::Result<recording::ProcessedCopy> run(conversion convert, const std::string& flv, std::stop_token stop = {}) {
        must(platform::write_file(raw, flv));
        const std::size_t before = namesIn(folder.path()).size();
        phases.clear();
        const auto report = [&](const recording::Progress& progress) {
            if (phases.empty() || phases.back() != progress.Phase) phases.push_back(progress.Phase);
            onProgress(progress);
        };
        auto copy = convert(stop, raw, report, config);
        EXPECT_TRUE(contentsOf(raw) == flv);
        EXPECT_EQ(namesIn(folder.path()).size(), before + (copy ? 1 : 0));
        return copy;
    }

    fault::Result<recording::ProcessedCopy> process(const std::string& flv) {
        return run(recording::ProcessWithProgress, flv);
    }

    /// Decodes a copy, which must be clean, of this length, and in tune.
    Decoded expectCopy(const fault::Result<recording::ProcessedCopy>& copy, bool reencoded, int frames,
                       double seconds) {
        if (!copy) throw std::runtime_error(fault::Details(copy.error()));
        const Decoded decoded = harness::decode(copy->Path);
        EXPECT_EQ(copy->Reencoded, reencoded);
        EXPECT_EQ(decoded.errors, "");
        EXPECT_EQ(reencoded && decoded.video_frames == frames - 1 ? storedFrames(copy->Path) : decoded.video_frames,
                  frames);
        EXPECT_NEAR(decoded.video_seconds, frames > 0 ? seconds : 0, 0.3);
        EXPECT_NEAR(decoded.audio_seconds, seconds, 0.3);
        EXPECT_GT(shareOfTone(copy->Path), 0.85);
        return decoded;
    }

    harness::Scratch folder;
    const Path raw = folder / "clip.flv";
    state::Config config = state::Defaults();
    std::vector<Phase> phases;
    recording::ProgressCallback onProgress = [](const auto&) {};
};

TEST_F(Processing, CopiesCleanStreamsPictureForPicture) {
    for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc, VideoCodec::none}) {
        const Decoded copy =
            expectCopy(process(harness::make_flv({.video = codec})), false, codec == VideoCodec::none ? 0 : 30, 3);
        EXPECT_EQ(copy.pictures, harness::decode(raw).pictures);
    }
    EXPECT_THAT(phases, ElementsAre(Phase::preparingConversion, Phase::creating, Phase::verifying, Phase::saving));
    EXPECT_THAT(namesIn(folder.path()),
                ElementsAre("clip.flv", "clip.processed-2.mp4", "clip.processed-3.mp4", "clip.processed.mp4"));
}

TEST_F(Processing, CopiesAChangeOfPictureSize) {
    const Decoded copy =
        expectCopy(process(flvOf().append(flvOf({.width = 90, .height = 160}), 3050).bytes()), false, 60, 6);
    EXPECT_EQ(copy.pictures, harness::decode(raw).pictures);
}

TEST_F(Processing, ReencodesAChangeOfCodecAndThenAppliesTheCustomOptions) {
    config.FFmpegArgs = "-c copy -metadata 'title=My show'";
    const auto copy =
        process(flvOf().append(flvOf({.video = VideoCodec::hevc, .width = 90, .height = 120}), 3050).bytes());
    expectCopy(copy, true, 60, 6);
    EXPECT_TRUE(contentsOf(copy->Path).contains("My show"));
    EXPECT_THAT(phases, ElementsAre(Phase::preparingConversion, Phase::creating, Phase::preparingRecovery,
                                    Phase::encoding, Phase::applyingOptions, Phase::verifying, Phase::saving));
}

TEST_F(Processing, KeepsThePitchAcrossAChangeOfSampleRate) {
    expectCopy(process(flvOf().append(flvOf({.sample_rate = 48000}), 3050).bytes()), true, 60, 6);
    const Flv sound = flvOf({.video = VideoCodec::none});
    expectCopy(process(Flv(sound).append(flvOf({.video = VideoCodec::none, .sample_rate = 48000}), 3050).bytes()), true,
               0, 6);
}

TEST_F(Processing, LosesNoFrameWhenTheSampleRateChangesBetweenKeyframes) {
    Flv flv = flvOf({.seconds = 6, .sample_rate = 0});
    flv.header[4] |= 4;
    flv.append(flvOf({.seconds = 2.7, .video = VideoCodec::none}), 0);
    flv.append(flvOf({.seconds = 3.2, .video = VideoCodec::none, .sample_rate = 48000}), 2750);
    std::erase_if(flv.tags, [](const FlvTag& tag) { return tag.type == FlvTag::script; });
    std::ranges::stable_sort(flv.tags, {}, &FlvTag::timestamp);

    const auto copy = must(process(flv.bytes()));
    EXPECT_EQ(storedFrames(copy.Path), 60);
    EXPECT_GT(shareOfTone(copy.Path), 0.85);

    const auto frames = [](const Flv& of) { return std::ranges::count_if(of.tags, &FlvTag::is_frame); };
    const auto sections = must(recording::splitFLV({}, raw, folder.path()));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(frames(Flv::parse(contentsOf(sections[0].name))) + frames(Flv::parse(contentsOf(sections[1].name))),
              frames(flv));
}

TEST_F(Processing, KeepsWhatFollowsATimestampReset) {
    const std::string flv = flvOf().append(flvOf({.width = 120}), 0).bytes();
    expectCopy(process(flv), true, 60, 6);
    expectCopy(run(recording::RepairWithProgress, flv), true, 60, 6);
}

TEST_F(Processing, LeavesOutAReplayedStretch) {
    const Flv whole = flvOf({.seconds = 6});
    const auto keyframe = [&](std::uint32_t from) {
        return std::ranges::find_if(whole.tags,
                                    [&](const FlvTag& tag) { return tag.timestamp >= from && tag.data[0] == '\x17'; });
    };
    Flv flv{whole.header, {whole.tags.begin(), keyframe(4000)}};
    flv.tags.insert(flv.tags.end(), keyframe(2000), whole.tags.end());
    expectCopy(process(flv.bytes()), true, 60, 6);
}

TEST_F(Processing, LosesOnlyTheTagThatIsCutOff) {
    Flv flv = flvOf();
    while (flv.tags.back().type != FlvTag::video) flv.tags.pop_back();
    const std::string bytes = flv.bytes();
    expectCopy(process(bytes.substr(0, bytes.size() - 5)), true, 29, 2.9);
    expectCopy(process(bytes.substr(0, bytes.size() - 4)), true, 30, 2.9);
}

TEST_F(Processing, RepairsDamagedTags) {
    Flv flv = flvOf();
    std::ranges::find_if(flv.tags, [](const FlvTag& tag) {
        return tag.type == FlvTag::video && tag.timestamp > 1850;
    })->data[5] = '\x7F';
    const auto failed = process(flv.bytes());
    ASSERT_EQ(errorText(failed), "Could not prepare the raw FLV for FFmpeg. Raw FLV kept");
    EXPECT_TRUE(recording::CanRepair(failed.error()));

    const auto repaired = run(recording::RepairWithProgress, flv.bytes());
    expectCopy(repaired, true, 29, 3);
    EXPECT_EQ(repaired->Path.name(), "clip.repaired.mp4");
    EXPECT_NE(repaired->Diagnostics, "");
}

TEST_F(Processing, RefusesACopyThatLacksALateTrack) {
    Flv flv = flvOf({.seconds = 40, .bit_rate = 2'000'000, .audio_delay = 25});
    flv.header[4] = 1;
    std::erase_if(flv.tags, [](const FlvTag& tag) { return tag.type == FlvTag::script; });
    for (FlvTag& tag : flv.tags) {
        if (tag.type == FlvTag::audio && !tag.is_frame()) tag.timestamp = 24900;
    }
    std::ranges::stable_sort(flv.tags, {}, &FlvTag::timestamp);
    EXPECT_EQ(errorText(process(flv.bytes())), "the processed copy lacks the recording's audio track; raw FLV kept");

    config.FFmpegArgs = "-an -c copy";
    EXPECT_EQ(errorText(process(harness::make_flv())), "");
}

TEST_F(Processing, RefusesACopyThatEndsWhereATrackChangesToAForeignFormat) {
    const auto changed = [](std::uint8_t track, int mask, int format) {
        Flv flv = flvOf({.seconds = 20, .bit_rate = 2'000'000});
        for (FlvTag& tag : flv.tags) {
            if (tag.type != track || tag.timestamp < 15000) continue;
            tag.data[0] = static_cast<char>((tag.data[0] & ~mask) | format);
        }
        return flv.bytes();
    };
    const std::string toMP3 = changed(FlvTag::audio, 0xF0, 0x20);
    EXPECT_EQ(errorText(process(toMP3)), "the processed copy lacks part of the recording's audio track; raw FLV kept");
    config.FFmpegArgs = "-an -c copy";
    EXPECT_EQ(errorText(process(toMP3)), "");
    EXPECT_EQ(errorText(process(changed(FlvTag::video, 0x0F, 14))),
              "the processed copy lacks part of the recording's video track; raw FLV kept");
}

TEST_F(Processing, PassesOverVideoTagsThatHoldNoPicture) {
    Flv flv = flvOf();
    flv.tags.push_back({FlvTag::video, 3000, std::string("\x52\0\0\0\0", 5)});
    expectCopy(process(flv.bytes()), false, 30, 3);
}

TEST_F(Processing, LeavesItToTheRepairWhenTheSectionsOverflowTheCommandLine) {
    const Flv piece = flvOf({.seconds = 0.05, .video = VideoCodec::none});
    Flv flv = piece;
    for (int sections = 1; sections < 1600; ++sections) flv.append(piece, 0);
    const auto failed = process(flv.bytes());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().Is(platform::ErrorKind::too_large)) << fault::Details(failed.error());
    EXPECT_TRUE(recording::CanRepair(failed.error()));
}

TEST_F(Processing, FailsClearlyOnWhatFFmpegCannotDo) {
    const std::string noise(300000, 'x');
    EXPECT_EQ(errorText(process(noise)), "The recording contains damaged or incomplete media data; raw FLV kept");
    EXPECT_THAT(errorText(run(recording::RepairWithProgress, noise)), testing::EndsWith("raw FLV kept"));

    config.FFmpegArgs = "-c:v nonsense";
    const auto failed = process(harness::make_flv());
    ASSERT_THAT(errorText(failed), HasSubstr("the selected encoder is unavailable"));
    EXPECT_TRUE(fault::RequiresAction(failed.error()));
    EXPECT_FALSE(recording::CanRepair(failed.error()));
}

TEST_F(Processing, DoesNotBelieveAnFFmpegThatEndsEarlyOrComplains) {
    config.FFmpegPath = harness::helper_program("fake_ffmpeg").text();
    const std::string flv = harness::make_flv({.bit_rate = 8'000'000});
    EXPECT_THAT(fault::Details(fault::ErrorOf(process(flv))), HasSubstr("FFmpeg stopped reading its input"));
    EXPECT_THAT(errorText(run(recording::RepairWithProgress, flv)),
                HasSubstr("select an FFmpeg build with an H.264 encoder"));

    const ScopedVariable complaint("FAKE_FFMPEG_ERRORS", "Invalid NAL unit. No space left on device");
    const auto failed = process("");
    ASSERT_THAT(errorText(failed), HasSubstr("the disk is full"));
    EXPECT_THAT(fault::Details(failed.error()), HasSubstr("FFmpeg reported errors\nFFmpeg output:\nInvalid NAL"));
    EXPECT_FALSE(recording::CanRepair(failed.error()));
}

TEST_F(Processing, LeavesNothingWhenCancelledInAnyPhase) {
    config.FFmpegArgs = "-c copy";
    const std::string flv = flvOf({.seconds = 1}).append(flvOf({.seconds = 1, .width = 120}), 0).bytes();
    for (const Phase phase :
         {Phase::preparingConversion, Phase::creating, Phase::preparingRecovery, Phase::encoding,
          Phase::applyingOptions, Phase::verifying, Phase::saving, Phase::preparingRepair, Phase::repairing}) {
        std::stop_source stop;
        onProgress = [&](const recording::Progress& progress) {
            if (progress.Phase == phase) stop.request_stop();
        };
        const bool repair = phase == Phase::preparingRepair || phase == Phase::repairing;
        const auto copy =
            run(repair ? recording::RepairWithProgress : recording::ProcessWithProgress, flv, stop.get_token());
        EXPECT_EQ(errorText(copy), "Processing was interrupted; raw FLV kept") << Text(phase);
    }
}

TEST_F(Processing, KillsAnFFmpegThatHangsWhileBeingFed) {
    const harness::Scratch elsewhere;
    config.FFmpegPath = harness::helper_program("fake_ffmpeg").text();
    const ScopedVariable hang("FAKE_FFMPEG_HANG", (elsewhere / "child").text());
    std::stop_source stop;
    auto copy = std::async(std::launch::async, [&] {
        return run(recording::ProcessWithProgress, std::string(3000000, 'x'), stop.get_token());
    });
    EXPECT_TRUE(eventually([&] { return platform::exists(elsewhere / "child.locked"); }));
    stop.request_stop();
    EXPECT_EQ(errorText(copy.get()), "Processing was interrupted; raw FLV kept");
    EXPECT_TRUE(must(must(platform::File::open(elsewhere / "child", platform::File::Mode::update)).try_lock()));
}

TEST_F(Processing, NeverReplacesAFile) {
    const Path other = folder / "other";
    const Path taken = folder / "taken";
    must(platform::write_file(other, "new"));
    must(platform::write_file(taken, "old"));
    EXPECT_EQ(errorText(recording::publish({}, other, taken)), "the processed output already exists; raw FLV kept");
    EXPECT_FALSE(recording::copyProcessedExclusive({}, other, taken));
    EXPECT_EQ(contentsOf(taken), "old");
    must(recording::copyProcessedExclusive({}, other, folder / "free"));
    EXPECT_EQ(contentsOf(folder / "free"), "new");
}

TEST(OutputOptions, AreSplitLikeAShellAndChecked) {
    EXPECT_THAT(must(recording::OutputArgs(R"( -metadata title='我的 \ '"\"x"  -f mpegts -an -c -an)")),
                ElementsAre("-metadata", R"(title=我的 \ "x)", "-f", "mp4", "-an", "-c", "-an"));
    const std::pair<const char*, const char*> refused[] = {
        {"-i other.flv", "-i is not a supported output option"},
        {"-c copy out.mp4", "out.mp4 is not a supported"},
        {"-c:v ''", "-c:v needs a value"},
        {"-movflags", "-movflags needs a value"},
        {"-f mov", "processed copies use MP4"},
        {"-af AMOVIE=x.wav", "filters cannot read external files"},
        {"-metadata a\\\nb", "enter output options only"},
        {"-c 'copy", "FFmpeg output options contain an unfinished"},
    };
    for (const auto& [text, start] : refused) EXPECT_THAT(errorText(recording::OutputArgs(text)), StartsWith(start));
}

TEST(FFmpegProgress, IgnoresValuesThatMakeNoSense) {
    recording::Progress progress;
    for (const char* line : {"speed= 1.5x", "out_time_us=2000000", "speed=N/A", "speed=-1x", "speed=infx",
                             "out_time_us=5", "out_time_us=-5", "out_time_us=9223372036854776", "noise"}) {
        EXPECT_FALSE(recording::parseProgress(line, progress));
    }
    EXPECT_TRUE(recording::parseProgress("progress=continue", progress));
    EXPECT_EQ(progress, (recording::Progress{Phase::none, 2s, 1.5}));
}

}  // namespace
}  // namespace reelwatch
