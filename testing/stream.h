#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "platform/task.h"
#include "testing/internet.h"

// Real FLV streams, made with the FFmpeg on `PATH`: building them, serving them and judging what was recorded. A tool
// that fails here throws, which fails the test.

namespace harness {

enum class VideoCodec { none, h264, hevc };

/// A moving test picture with a 440 Hz tone in AAC.
struct StreamRecipe {
    double seconds = 3;
    VideoCodec video = VideoCodec::h264;
    int width = 160;
    int height = 90;
    int frame_rate = 10;
    int keyframe_every = 10;  ///< In frames.
    int bit_rate = 0;         ///< Of the video, held constant, in bit/s; 0 for whatever it takes.
    int sample_rate = 44100;  ///< 0 for no sound.
    double audio_delay = 0;   ///< In seconds after the picture begins.
};

[[nodiscard]] std::string make_flv(const StreamRecipe& recipe = {});

struct FlvTag {
    static constexpr std::uint8_t audio = 8;
    static constexpr std::uint8_t video = 9;
    static constexpr std::uint8_t script = 18;

    std::uint8_t type = 0;
    std::uint32_t timestamp = 0;  ///< In milliseconds.
    std::string data;

    /// Whether it carries a picture or sound, rather than metadata or a codec's configuration.
    [[nodiscard]] bool is_frame() const;
    [[nodiscard]] std::string bytes() const;
};

/// An FLV taken apart, so that a test can splice and damage it. It shares no code with the programs' own readers.
struct Flv {
    std::string header;  ///< The first 13 bytes.
    std::vector<FlvTag> tags;

    /// A tag that is cut off at the end is left out.
    [[nodiscard]] static Flv parse(std::string_view bytes);
    /// Adds the tags of `next`, with `offset` milliseconds added to their timestamps.
    Flv& append(const Flv& next, std::uint32_t offset);
    [[nodiscard]] std::string bytes() const;
};

enum class Ending {
    clean,  ///< The body ends properly.
    cut,    ///< The connection closes in the middle of the body.
    reset,
    stall,  ///< The connection stays open and silent.
};

struct Playback {
    double speed = 0;  ///< 1 paces the tags in real time, 4 four times as fast; 0 sends at full speed.
    Ending ending = Ending::clean;
    std::optional<std::size_t> stop_at{};  ///< Ends after this many bytes, even in the middle of a tag.
    bool endless = false;                  ///< Repeats the frames with rising timestamps.
};

/// One stream on a media server. Every viewer gets it from its first byte.
class Broadcast {
public:
    explicit Broadcast(std::string flv, Playback playback = {});

    void serve(Exchange& exchange);

    /// Ends it for the current viewers after the tag they are on. Later viewers get it as before.
    void interrupt(Ending ending);

    [[nodiscard]] const std::string& flv() const { return flv_; }
    /// How many have connected in all, and how many are connected now.
    [[nodiscard]] int connections() const { return connections_; }
    [[nodiscard]] int viewers() const { return viewers_; }
    /// To all viewers together.
    [[nodiscard]] std::int64_t bytes_sent() const { return bytes_sent_; }

private:
    struct Interruption {
        int count = 0;
        Ending ending = Ending::clean;
    };

    Ending play(Exchange& exchange, int interruptions_before);

    std::string flv_;
    Flv parsed_;
    Playback playback_;
    platform::Watch<Interruption> interruption_;
    std::atomic<int> connections_ = 0;
    std::atomic<int> viewers_ = 0;
    std::atomic<std::int64_t> bytes_sent_ = 0;
};

/// A route's handler that serves `broadcast` and keeps it alive.
[[nodiscard]] Handler serving(std::shared_ptr<Broadcast> broadcast);

/// What a full decode of a media file finds.
struct Decoded {
    std::string errors;  ///< Empty if it decoded cleanly.
    int video_frames = 0;
    double video_seconds = 0;
    double audio_seconds = 0;
    std::vector<std::string> pictures;  ///< A checksum of each frame.
};

[[nodiscard]] Decoded decode(const platform::Path& file);

/// Runs FFmpeg quietly and returns its standard output.
std::string run_ffmpeg(std::vector<std::string> arguments);

}  // namespace harness
