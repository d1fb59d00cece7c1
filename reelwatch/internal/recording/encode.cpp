/*
 * Builds and runs the FFmpeg commands that encode a raw file anew. The recovery splits the file,
 * measures the picture of each section, sends every section through its own filter chain and joins
 * them; it gives up at the first error. The repair reads the file as a single input and carries on
 * over damage. Both take their encoder from `h264Options` and keep time in milliseconds, from the
 * filter through to the encoder.
 */
#include "recording/encode.h"

#include <fmt/format.h>

#include "recording/mp4.h"
#include "recording/sections.h"

namespace reelwatch::recording {
namespace {

using platform::Path;

/// Timestamps in milliseconds that rise with every frame.
constexpr char risingTime[] = "settb=1/1000,setpts='if(isnan(PREV_OUTPTS),PTS,max(PTS,PREV_OUTPTS+1))'";
/// 48 kHz from time zero, with silence in the gaps.
constexpr char steadySound[] = "aresample=48000:async=1:first_pts=0";

struct pictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Such an error names no path, so `mediaInputFailure` marks it as repairable and `CanRepair` can
// let the repair follow.
std::unexpected<fault::Error> unusableSection(std::string text) {
    return std::unexpected(mediaInputFailure(fault::Error(std::move(text))));
}

fault::Result<arguments> h264Options(const ffmpegRunner& ffmpeg) {
    const auto listing = ffmpeg.ask({"-hide_banner", "-encoders"});
    if (listing.failure) return std::unexpected(fault::Annotate("list FFmpeg encoders: ", *listing.failure));
    // In order of preference: the first one that the listing contains is taken.
    const arguments choices[] = {
        {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"},
        {"-c:v", "h264_videotoolbox", "-b:v", "12M"},
        {"-c:v", "h264_mf", "-b:v", "12M"},
    };
    for (const arguments& options : choices) {
        // The spaces make it match a whole name: "libx264" must not be found in "libx264rgb".
        if (listing.output.contains(" " + options[1] + " ")) return options;
    }
    return fault::Fail("this FFmpeg installation has no supported H.264 encoder; select a build with libx264");
}

/// Has the first picture decoded into a PNG, whose header gives its size.
fault::Result<pictureSize> frameSize(const ffmpegRunner& ffmpeg, const Path& section) {
    const auto [png, tail, failure] =
        ffmpeg.ask({"-hide_banner", "-loglevel", "error", "-nostdin", "-i", section.text(), "-map", "0:v:0",
                    "-frames:v", "1", "-c:v", "png", "-threads", "1", "-f", "image2pipe", "pipe:1"});
    if (failure) return processingFailure(ffmpeg.token.Err(), *failure, tail, steps::measure);
    // A PNG has 8 bytes of signature, 4 of length and "IHDR" at 12, then the width at 16 and the
    // height at 20, so 24 bytes are needed. Output without a picture fails here as well.
    if (png.size() < 24 || png.substr(12, 4) != "IHDR") {
        return unusableSection("FFmpeg could not read the section's video dimensions");
    }
    return pictureSize{bigEndian(png.substr(16, 4)), bigEndian(png.substr(20, 4))};
}

/// The smallest even size that holds every section's picture.
fault::Result<pictureSize> canvasFor(const ffmpegRunner& ffmpeg, const std::vector<flvSection>& sections) {
    pictureSize canvas;
    for (const flvSection& section : sections) {
        if (!section.video) continue;
        TRY_ASSIGN(const pictureSize size, frameSize(ffmpeg, section.name));
        // Odd sizes are rounded up, 719 to 720, as yuv420p halves both sides for colour. Width and
        // height grow apart: 1280x720 and 720x1280 need a canvas of 1280x1280.
        canvas = {std::max(canvas.width, size.width + size.width % 2),
                  std::max(canvas.height, size.height + size.height % 2)};
    }
    return canvas;
}

// Fits the picture into the canvas by its display shape and centres it on bars. On 1280x1280, a
// 720x1280 picture has a `dar` of 0.5625: the width is min(1280, 720) = 720, the height min(1280,
// 2275) = 1280, and each side gets a bar of 280. `eval=frame` works this out again if the size
// changes within an input.
std::string videoChain(std::size_t input, pictureSize canvas) {
    return fmt::format(
        "[{0}:v:0]{1},scale=w='max(2,trunc(min({2},{3}*dar)/2)*2)':h='max(2,trunc(min({3},{2}/dar)/2)*2)':eval=frame,"
        "setsar=1,pad={2}:{3}:(ow-iw)/2:(oh-ih)/2:eval=frame,format=yuv420p[v{0}];",
        input, risingTime, canvas.width, canvas.height);
}

std::string audioChain(std::size_t input, bool hasAudio) {
    // The concat filter pads this one sample to the length of the picture.
    if (!hasAudio) return fmt::format("anullsrc=r=48000:cl=stereo,atrim=end_sample=1[a{}];", input);
    return fmt::format("[{0}:a:0]{1},aformat=channel_layouts=stereo[a{0}];", input, steadySound);
}

// The concat filter wants the same tracks from every section, section by section with video first.
// Two sections with both tracks end in "[v0][a0][v1][a1]concat=n=2:v=1:a=1[video][audio]".
std::string filterGraph(const std::vector<flvSection>& sections, tracks present, pictureSize canvas) {
    std::string chains;
    std::string labels;
    for (std::size_t input = 0; input < sections.size(); ++input) {
        if (present.video) {
            chains += videoChain(input, canvas);
            labels += fmt::format("[v{}]", input);
        }
        if (present.audio) {
            chains += audioChain(input, sections[input].audio);
            labels += fmt::format("[a{}]", input);
        }
    }
    return fmt::format("{}{}concat=n={}:v={:d}:a={:d}{}{}", chains, labels, sections.size(), present.video,
                       present.audio, present.video ? "[video]" : "", present.audio ? "[audio]" : "");
}

}  // namespace

fault::Result<void> recoverMP4Progress(const ffmpegRunner& ffmpeg, const Path& raw, const Path& output) {
    reportPhase(ffmpeg.report, Phase::preparingRecovery);
    const auto sections = splitFLV(ffmpeg.token, raw, output.parent());
    if (!sections) {
        return std::unexpected(fault::Annotate("split FLV at media changes: ", mediaInputFailure(sections.error())));
    }
    TRY_ASSIGN(const pictureSize canvas, canvasFor(ffmpeg, *sections));
    const tracks present{.audio = std::ranges::any_of(*sections, &flvSection::audio),
                         .video = std::ranges::any_of(*sections, &flvSection::video)};

    // Together with `explode` below, this ends the run at a decoding error instead of leaving a
    // gap in the result.
    arguments line{"-xerror"};
    for (const flvSection& section : *sections) {
        if (present.video && !section.video) {
            return unusableSection("a section of the recording has audio but no video frames");
        }
        // Input options hold for the next `-i` only, so each section needs them again. With
        // `-reinit_filter:v 0` a change of picture does not rebuild the filter graph, which would
        // restart its timeline.
        add(line, {"-reinit_filter:v", "0", "-err_detect", "explode", "-i", section.name.text()});
    }
    add(line, {"-filter_complex", filterGraph(*sections, present, canvas)});
    if (present.video) add(line, {"-map", "[video]"});
    if (present.audio) add(line, {"-map", "[audio]"});
    if (present.video) {
        // Asked for only when there is a picture, so that sound alone needs no H.264 encoder.
        TRY_ASSIGN(const arguments encoder, h264Options(ffmpeg));
        add(line, encoder);
        add(line, {"-pix_fmt", "yuv420p", "-fps_mode:v", "passthrough", "-enc_time_base:v", "1:1000"});
    }
    if (present.audio) add(line, {"-c:a", "aac", "-b:a", "192k"});
    add(line, {"-movflags", "+faststart", output.text()});
    return ffmpeg.pass(steps::encode, line);
}

fault::Result<std::string> repairMP4Progress(const ffmpegRunner& ffmpeg, const Path& raw, const Path& output) {
    const auto encoder = h264Options(ffmpeg);
    // A stop also makes the listing fail. It is told apart here, or the user would be sent to look
    // for another FFmpeg build.
    if (!encoder && ffmpeg.token.Done()) {
        return processingFailure(ffmpeg.token.Err(), encoder.error(), {}, steps::repair);
    }
    if (!encoder) {
        return needsAction(
            "Could not create a repaired MP4; select an FFmpeg build with an H.264 encoder. Raw FLV kept",
            encoder.error());
    }

    // Read as a live stream, so that time goes on across a timestamp reset instead of standing still.
    arguments line{"-fflags", "+discardcorrupt+genpts", "-err_detect", "ignore_err", "-f", "live_flv", "-i",
                   raw.text()};
    // The question marks make each track optional, so a file with only one of them still works.
    add(line, {"-map", "0:v?", "-map", "0:a?"});
    // The size is rounded down to even here, 719 to 718; there is no common canvas to fill.
    add(line, {"-vf", fmt::format("{},scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p", risingTime)});
    add(line, *encoder);
    add(line, {"-threads:v", "4", "-fps_mode:v", "passthrough", "-enc_time_base:v", "1:1000"});
    add(line, {"-c:a", "aac", "-b:a", "192k", "-af", steadySound, "-movflags", "+faststart", output.text()});
    return ffmpeg.pass(steps::repair, line, {.tolerant = true});
}

}  // namespace reelwatch::recording
