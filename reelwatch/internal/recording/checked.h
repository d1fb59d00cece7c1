#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fault/error.h"
#include "recording/flv.h"

namespace reelwatch::recording {

/// Marks a fault of a raw file that a stream copy cannot carry, but the recovery encode cures.
enum class mediaBreak { flvTruncatedTail, flvTimestampRewind, videoCodecChange, audioConfigChange };

/// What the frames of one track of a raw file were coded in.
struct recordedTrack {
    std::optional<int> format;  ///< Of the latest frame; nothing if there was none.
    bool changedFormat = false;

    void note(int frameFormat) {
        changedFormat |= format && format != frameFormat;
        format = frameFormat;
    }
};

struct recordedTracks {
    recordedTrack audio;
    recordedTrack video;
};

/// Rewrites H.264 and HEVC into start-code form, with the current parameter sets before every keyframe. An MP4 has
/// room for one decoder configuration only, so this is how a stream copy survives a change of picture size.
class flvVideo {
public:
    /// Appends the rewritten data of a video tag. False for a later sequence header, which is to be left out.
    [[nodiscard]] fault::Result<bool> appendTag(std::string& output, std::string_view data);

private:
    [[nodiscard]] fault::Result<void> appendUnits(std::string& output, std::string_view payload) const;

    videoCodec codec_ = videoCodec::unknown;
    std::size_t lengthSize_ = 0;
    std::string parameters_;
    bool pendingParameters_ = false;
};

/// A raw file as FFmpeg is given it for a stream copy: checked tag by tag, its video rewritten. What is not an FLV
/// passes unchanged.
class processingFLV {
public:
    explicit processingFLV(platform::Reader& source) : reader_(source) {}

    /// The next piece, valid until the next call; empty at the end.
    [[nodiscard]] fault::Result<std::string_view> next();

    /// What the tracks have carried so far.
    [[nodiscard]] recordedTracks seen() const { return seen_; }

private:
    enum class stage { header, tags, unchanged };

    [[nodiscard]] fault::Result<std::string_view> nextTag();
    void noteFormat(flvTag tag);
    [[nodiscard]] fault::Result<void> check(flvTag tag);
    [[nodiscard]] fault::Result<std::string_view> rewrite(flvTag tag, std::int64_t position);

    tagReader reader_;
    stage stage_ = stage::header;
    fault::MaybeError truncation_;
    recordedTracks seen_;
    flvVideo video_;
    std::string output_;
    std::optional<std::uint32_t> lastAudio_;
    std::optional<std::uint32_t> lastVideo_;
    std::string audioConfig_;
};

}  // namespace reelwatch::recording
