/*
 * Builds FLV streams with FFmpeg, plays them to viewers over HTTP and measures media files by
 * decoding them. A Broadcast keeps its stream twice: the raw bytes are what the first round sends,
 * while the parsed tags give the sizes and times for pacing and the frames for repeated rounds.
 * Each `serve` call plays from the start with its own position and clock, so concurrent viewers
 * share only the counters and the interruption. Decoding reads FFmpeg's per-frame listing instead
 * of the media itself.
 */
#include "testing/stream.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testing/must.h"

namespace harness {
namespace {

using Arguments = std::vector<std::string>;

// The 9 bytes of the FLV header and the 4-byte size field that precedes the first tag.
constexpr std::size_t file_header_size = 13;
// Type 1 byte, data size 3, timestamp 3 + 1, stream id 3.
constexpr std::size_t tag_header_size = 11;
/// At full speed, tags are sent in pieces of about this size.
constexpr std::size_t batch_size = 64 * 1024;

void add(Arguments& arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
}

Arguments video_encoding(const StreamRecipe& recipe) {
    Arguments arguments{"-pix_fmt", "yuv420p", "-preset", "ultrafast", "-g", std::to_string(recipe.keyframe_every)};
    if (recipe.video == VideoCodec::hevc) {
        // Without scene cuts and open groups, keyframes stay at the requested interval and each
        // group decodes on its own.
        add(arguments, {"-c:v", "libx265", "-x265-params", "log-level=error:open-gop=0:scenecut=0:pools=none"});
    } else {
        add(arguments, {"-c:v", "libx264", "-threads", "1"});
    }
    if (recipe.bit_rate > 0) {
        const std::string rate = std::to_string(recipe.bit_rate);
        // An equal target and maximum, with CBR signalling, makes the encoder pad simple pictures
        // up to the rate.
        add(arguments, {"-b:v", rate, "-maxrate", rate, "-bufsize", rate, "-nal-hrd", "cbr"});
    }
    return arguments;
}

// The bytes 00 01 2C give 300. At most four bytes fit the result.
std::uint32_t big_endian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (const unsigned char byte : bytes) value = value << 8 | byte;
    return value;
}

// Writes the lowest `size` bytes, highest first, and drops the rest: 300 in three bytes is 00 01
// 2C.
void append_big_endian(std::string& bytes, std::size_t value, int size) {
    while (size-- > 0) bytes += static_cast<char>(value >> (8 * size));
}

/// How long one round of the frames lasts, so that the next can follow on.
std::uint32_t loop_length(const Flv& flv) {
    std::uint32_t last = 0;
    for (const FlvTag& tag : flv.tags) last = std::max(last, tag.timestamp);
    // The extra 40 ms leave room for the last frame: if that is at 3960, the next round begins at
    // 4000.
    return last + 40;
}

/// One stream of FFmpeg's "framecrc" output, whose lines read "stream, dts, pts, duration, size, checksum".
struct Track {
    bool is_video = false;
    // Seconds per unit of the stream's timestamps.
    double tick = 0;
    std::optional<std::int64_t> first;
    // The latest end of a frame, in ticks, while `total` adds up the durations alone.
    std::int64_t end = 0;
    std::int64_t total = 0;
};

}  // namespace

std::string run_ffmpeg(Arguments arguments) {
    // These go in front because the caller's list ends with its output, and options must precede
    // that.
    arguments.insert(arguments.begin(), {"-hide_banner", "-nostdin", "-loglevel", "error"});
    platform::Finished run = must(platform::run({"ffmpeg", std::move(arguments)}, {}, platform::no_size_limit));
    if (run.exit_code != 0) throw std::runtime_error("ffmpeg failed: " + run.errors);
    return std::move(run.output);
}

std::string make_flv(const StreamRecipe& recipe) {
    // FFmpeg applies options to the next input or output named, so the encoding options are held
    // back until all inputs are listed.
    Arguments inputs;
    Arguments encoding;
    if (recipe.video != VideoCodec::none) {
        add(inputs, {"-f", "lavfi", "-i",
                     fmt::format("testsrc2=size={}x{}:rate={}:duration={}", recipe.width, recipe.height,
                                 recipe.frame_rate, recipe.seconds)});
        add(encoding, video_encoding(recipe));
    }
    if (recipe.sample_rate > 0) {
        // The offset shifts the tone, and the shorter duration makes it end with the picture: 3
        // seconds with a delay of 1 gives 2 seconds of tone, from 1 to 3.
        add(inputs, {"-itsoffset", fmt::format("{}", recipe.audio_delay), "-f", "lavfi", "-i",
                     fmt::format("sine=frequency=440:sample_rate={}:duration={}", recipe.sample_rate,
                                 recipe.seconds - recipe.audio_delay)});
        add(encoding, {"-c:a", "aac", "-b:a", "48k"});
    }
    add(inputs, encoding);
    // At a low frame rate the encoder lags by so many seconds that the muxer would stop waiting, and then fail.
    add(inputs, {"-max_interleave_delta", "0"});
    // The output is a pipe, where the muxer cannot go back to fill in a duration and file size.
    add(inputs, {"-flvflags", "no_duration_filesize+no_sequence_end", "-f", "flv", "pipe:1"});
    return run_ffmpeg(inputs);
}

bool FlvTag::is_frame() const {
    if (data.size() < 2 || (type != audio && type != video)) return false;
    const auto lead = static_cast<unsigned char>(data[0]);
    // The high bit marks the extended video header, whose low four bits hold the packet type; 1
    // and 3 are coded frames.
    if (type == video && (lead & 0x80) != 0) return (lead & 15) == 1 || (lead & 15) == 3;
    // H.264 (7), HEVC (12) and AAC (10) have a second byte that is 0 for configuration and 1 for
    // data. So 17 00 in hex is not a frame, while 17 01 is. Other formats lack that byte and count
    // as frames.
    const bool has_packet_type = type == video ? (lead & 15) == 7 || (lead & 15) == 12 : lead >> 4 == 10;
    return !has_packet_type || data[1] == 1;
}

std::string FlvTag::bytes() const {
    std::string result(1, static_cast<char>(type));
    append_big_endian(result, data.size(), 3);
    append_big_endian(result, timestamp, 3);
    // The top eight bits of the timestamp follow the lower 24, so hex 01000002 is written as 00 00
    // 02 01.
    append_big_endian(result, timestamp >> 24, 1);
    append_big_endian(result, 0, 3);
    result += data;
    // The closing field counts header and data but not itself: 5 bytes of data give 16.
    append_big_endian(result, tag_header_size + data.size(), 4);
    return result;
}

Flv Flv::parse(std::string_view bytes) {
    Flv flv{std::string(bytes.substr(0, file_header_size)), {}};
    bytes.remove_prefix(flv.header.size());
    while (bytes.size() >= tag_header_size) {
        const std::size_t size = big_endian(bytes.substr(1, 3));
        // The closing size field must be there too, or the tag counts as cut off.
        if (bytes.size() < tag_header_size + size + 4) break;
        flv.tags.push_back({static_cast<std::uint8_t>(bytes[0]),
                            big_endian(bytes.substr(7, 1)) << 24 | big_endian(bytes.substr(4, 3)),
                            std::string(bytes.substr(tag_header_size, size))});
        bytes.remove_prefix(tag_header_size + size + 4);
    }
    return flv;
}

Flv& Flv::append(const Flv& next, std::uint32_t offset) {
    // Iterates over a copy, so an Flv can be appended to itself while its list grows.
    for (FlvTag tag : std::vector(next.tags)) {
        tag.timestamp += offset;
        tags.push_back(std::move(tag));
    }
    return *this;
}

std::string Flv::bytes() const {
    std::string result = header;
    for (const FlvTag& tag : tags) result += tag.bytes();
    return result;
}

Broadcast::Broadcast(std::string flv, Playback playback)
    : flv_(std::move(flv)), parsed_(Flv::parse(flv_)), playback_(playback) {}

void Broadcast::interrupt(Ending ending) {
    // A count instead of a flag lets each viewer compare with the value at its own start, so
    // nothing has to be reset for later viewers.
    interruption_.update([&](Interruption& held) { held = {held.count + 1, ending}; });
}

void Broadcast::serve(Exchange& exchange) {
    // Read before the viewer is counted, so a test that sees it in `viewers()` and then interrupts
    // is sure to reach it.
    const int interruptions_before = interruption_.get().count;
    ++connections_;
    ++viewers_;
    const platform::OnExit leave([this] { --viewers_; });

    exchange.begin(200, {{"Content-Type", "video/x-flv"}});
    switch (play(exchange, interruptions_before)) {
        case Ending::clean: exchange.end(); break;
        // The body is left without its proper end.
        case Ending::cut: break;
        case Ending::reset: exchange.reset(); break;
        case Ending::stall: exchange.stall(); break;
    }
}

Ending Broadcast::play(Exchange& exchange, int interruptions_before) {
    platform::Clock& clock = platform::Clock::system();
    const platform::Instant start = clock.now();
    std::size_t allowance = playback_.stop_at.value_or(platform::no_size_limit);
    std::string pending;
    std::optional<Ending> ending;

    const auto flush = [&] {
        // With `stop_at` 100 and 130 bytes pending, the first 100 are sent, the allowance drops to
        // 0 and the configured ending applies.
        pending.resize(std::min(pending.size(), allowance));
        allowance -= pending.size();
        // A failed send means that the viewer is gone, whatever ending was configured.
        if (!exchange.send(pending)) return void(ending = Ending::cut);
        bytes_sent_ += std::ssize(pending);
        pending.clear();
        if (allowance == 0) ending = playback_.ending;
    };
    // Sends what is pending, then waits until `timestamp` is due.
    const auto keep_pace = [&](std::uint32_t timestamp) {
        // Timestamp 2000 at speed 4 is due 500 ms after the start. At speed 0 everything is due at
        // once.
        const std::chrono::duration<double, std::milli> due(playback_.speed > 0 ? timestamp / playback_.speed : 0);
        const platform::Instant moment = start + std::chrono::duration_cast<platform::Duration>(due);
        // Overdue tags pile up into a batch. An interruption is therefore noticed at the next
        // flush, not at each tag.
        if (moment <= clock.now() && pending.size() < batch_size) return;
        flush();
        if (ending) return;
        const platform::Deadline pause(clock, moment, exchange.stop());
        const auto news =
            interruption_.wait(pause.token(), [&](auto held) { return held.count != interruptions_before; });
        if (news) ending = news->ending;
        // Checked last, so that a stopping server overrides an interruption.
        if (exchange.stop().stop_requested()) ending = Ending::cut;
    };

    // The first round is sent as it was given, damage and all.
    std::string_view rest = flv_;
    const auto take = [&](std::size_t size) {
        pending += rest.substr(0, size);
        // Damaged input may hold less than asked for, and removing more than is left would be
        // undefined.
        rest.remove_prefix(std::min(size, rest.size()));
    };
    take(file_header_size);
    for (const FlvTag& tag : parsed_.tags) {
        keep_pace(tag.timestamp);
        if (ending) return *ending;
        take(tag_header_size + tag.data.size() + 4);
    }
    // Whatever the parser left out, such as a tag cut off at the end, goes out without pacing.
    take(rest.size());

    const std::uint32_t length = loop_length(parsed_);
    for (std::uint32_t offset = length; playback_.endless; offset += length) {
        for (FlvTag tag : parsed_.tags) {
            // Metadata and codec configuration were sent in the first round and are not repeated.
            if (!tag.is_frame()) continue;
            // With a round of 4000 ms, a frame at 40 carries 4040 in the second round and 8040 in
            // the third.
            tag.timestamp += offset;
            keep_pace(tag.timestamp);
            if (ending) return *ending;
            pending += tag.bytes();
        }
    }
    flush();
    // The last flush may have set an ending, which takes precedence.
    return ending.value_or(playback_.ending);
}

Handler serving(std::shared_ptr<Broadcast> broadcast) {
    return [broadcast = std::move(broadcast)](Exchange& exchange) { broadcast->serve(exchange); };
}

Decoded decode(const platform::Path& file) {
    // Passthrough neither repeats nor drops frames to even out the rate, and the demuxer's time
    // base keeps the video's times as the file has them.
    const platform::Finished run =
        must(platform::run({"ffmpeg",
                            {"-hide_banner", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", file.text(),
                             "-fps_mode", "passthrough", "-enc_time_base:v", "demux", "-f", "framecrc", "pipe:1"}}));
    Decoded decoded{.errors = run.errors};
    // Empty errors mean a clean decode, so a silent failure needs a text.
    if (run.exit_code != 0 && decoded.errors.empty()) decoded.errors = "ffmpeg failed";

    // Keyed by the digit of the stream index, which stands before the colon in header lines and
    // first in frame lines.
    std::map<char, Track> tracks;
    for (std::string_view line : platform::split(run.output, '\n')) {
        line = platform::trim(line);
        const std::size_t colon = line.find(':');
        if (line.starts_with("#tb ")) {
            // "#tb 0: 1/1000" gives stream 0 a tick of 0.001 seconds.
            const auto ratio = platform::split(line.substr(colon + 2), '/');
            tracks[line[colon - 1]].tick = std::stod(std::string(ratio[0])) / std::stod(std::string(ratio[1]));
        } else if (line.starts_with("#media_type ")) {
            tracks[line[colon - 1]].is_video = line.ends_with("video");
        } else if (const auto fields = platform::split(line, ','); !line.starts_with('#') && fields.size() >= 6) {
            Track& track = tracks[line[0]];
            const std::int64_t time = std::stoll(std::string(fields[2]));
            const std::int64_t duration = std::stoll(std::string(fields[3]));
            // Keeps the first time seen, so a stream that starts late is measured from its own
            // start.
            track.first = track.first.value_or(time);
            track.end = std::max(track.end, time + duration);
            track.total += duration;
            if (track.is_video) decoded.pictures.emplace_back(platform::trim(fields[5]));
        }
    }
    for (const auto& [index, track] : tracks) {
        if (track.is_video) {
            // The span from first to end includes gaps between pictures: 0 to 3000 at a tick of
            // 0.001 is 3 seconds. Sound below is the sum of its durations, so gaps do not count
            // there.
            decoded.video_seconds = static_cast<double>(track.end - track.first.value_or(0)) * track.tick;
        } else {
            decoded.audio_seconds = static_cast<double>(track.total) * track.tick;
        }
    }
    decoded.video_frames = static_cast<int>(decoded.pictures.size());
    return decoded;
}

}  // namespace harness
