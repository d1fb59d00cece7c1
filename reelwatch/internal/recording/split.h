#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fault/error.h"
#include "recording/capture.h"
#include "recording/flv.h"
#include "recording/writer.h"

namespace reelwatch::recording {

/// Copies all that is left in `reader`, unchanged.
[[nodiscard]] fault::Result<void> copyRest(tagReader& reader, syncWriter& writer);

/// Copies a stream tag by tag, and begins a new file at the first keyframe past a limit. Each clip is an FLV of its
/// own: it starts with the stream's header, its latest metadata and its latest decoder configurations.
class splitCapture {
public:
    /// A limit of zero is none.
    struct limits {
        std::chrono::milliseconds duration;
        std::int64_t size;
    };

    /// `writer` is replaced at each cut, and the caller finishes the last one.
    splitCapture(syncWriter& writer, platform::Time started, limits limit, std::function<void(Clip)> finished)
        : writer_(writer),
          firstPath_(writer.path()),
          clipStarted_(started),
          limit_(limit),
          finished_(std::move(finished)) {}

    /// Every byte that arrives is written, even of a tag that is cut off. What is not an FLV is never split.
    [[nodiscard]] fault::Result<void> copyFLV(tagReader& reader);

private:
    /// A frame is one of the leading track: video, or audio in a stream without video.
    enum class role { other, frame, rotationPoint };

    [[nodiscard]] fault::Result<void> copyTags(tagReader& reader, flvTag first);
    [[nodiscard]] role classify(flvTag tag);
    void advanceClock(std::uint32_t timestamp);
    [[nodiscard]] bool limitReached(std::size_t unwritten) const;
    [[nodiscard]] fault::Result<void> rotate();

    syncWriter& writer_;
    const platform::Path firstPath_;
    platform::Time clipStarted_;
    const limits limit_;
    const std::function<void(Clip)> finished_;
    int clipNumber_ = 1;

    std::string header_;
    std::string script_;
    std::string audioHeader_;
    std::string videoHeader_;
    bool hasVideo_ = false;

    std::chrono::milliseconds clipLength_{};
    std::optional<std::uint32_t> lastTimestamp_;
    bool armed_ = false;  ///< The clip holds a frame, so it may end.
};

}  // namespace reelwatch::recording
