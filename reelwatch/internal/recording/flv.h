#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/io.h"

// The FLV format, with the enhanced video header. Every number in it is big-endian.

namespace reelwatch::recording {

inline constexpr std::size_t tagHeadSize = 11;
inline constexpr std::size_t tagTrailerSize = 4;

[[nodiscard]] inline std::uint8_t byteAt(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}

/// The number that up to four bytes spell.
[[nodiscard]] inline std::uint32_t bigEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (const unsigned char byte : bytes) value = value << 8 | byte;
    return value;
}

[[nodiscard]] std::string bigEndianBytes(std::size_t value, int size);

/// Any other byte is a type of its own, of which nothing is known.
enum class tagType : std::uint8_t { audio = 8, video = 9, script = 18 };

/// A view of one whole tag: its head, its data and the size that follows them.
struct flvTag {
    std::string_view bytes;

    [[nodiscard]] tagType type() const { return static_cast<tagType>(bytes[0]); }
    /// In milliseconds.
    [[nodiscard]] std::uint32_t timestamp() const {
        return bigEndian(bytes.substr(7, 1)) << 24 | bigEndian(bytes.substr(4, 3));
    }
    [[nodiscard]] std::string_view data() const {
        return bytes.substr(tagHeadSize, bytes.size() - tagHeadSize - tagTrailerSize);
    }

    [[nodiscard]] bool isAAC() const {
        return type() == tagType::audio && data().size() >= 2 && byteAt(data(), 0) >> 4 == 10;
    }
    [[nodiscard]] bool isAACSequenceHeader() const { return isAAC() && data()[1] == 0; }
};

enum class videoCodec { unknown, h264, hevc };

[[nodiscard]] std::string_view nameOf(videoCodec codec);

/// What the data of a video tag says about itself.
struct videoPacket {
    explicit videoPacket(std::string_view data);

    videoCodec codec = videoCodec::unknown;
    std::uint8_t packetType = 0;
    std::size_t payloadOffset = 0;  ///< In a damaged tag it may lie past the end.
    bool keyframe = false;
    bool picture = false;  ///< Rather than a command to the player.

    [[nodiscard]] bool isSequenceHeader() const { return codec != videoCodec::unknown && packetType == 0; }
    [[nodiscard]] bool isCodedFrame() const {
        return codec != videoCodec::unknown && (packetType == 1 || packetType == 3);
    }
    /// Of a codec that is neither H.264 nor HEVC.
    [[nodiscard]] bool isForeignFrame() const { return codec == videoCodec::unknown && picture; }
};

/// How many bytes the length before each NAL unit takes; nothing if the decoder configuration is too short to say.
[[nodiscard]] std::optional<std::size_t> nalLengthSize(videoCodec codec, std::string_view record);

/// Walks an FLV in one buffer, which grows only for a tag that is larger than it.
///
/// What it hands out are views into that buffer. They lie end to end, and stay valid until a call has to read.
/// Data that ends inside the header or a tag is a `cut_off` error.
class tagReader {
public:
    explicit tagReader(platform::Reader& source) : source_(source) {}

    /// Everything before the first tag; nothing if this is not an FLV. Call it first.
    [[nodiscard]] platform::Result<std::optional<std::string_view>> header();
    /// Nothing at the end.
    [[nodiscard]] platform::Result<std::optional<flvTag>> next();
    /// The next tag if that takes no reading.
    [[nodiscard]] std::optional<flvTag> nextBuffered();
    /// The next bytes, whatever they are; empty at the end.
    [[nodiscard]] platform::Result<std::string_view> nextBytes();

    /// What has been read but not handed out; after a failure, the part of the tag that arrived.
    [[nodiscard]] std::string_view unread() const { return {buffer_.data() + begin_, end_ - begin_}; }
    /// Where in the source that begins.
    [[nodiscard]] std::int64_t offset() const { return offset_; }

    /// The length of the next tag, as far as the unread bytes tell.
    [[nodiscard]] std::size_t nextLength() const;

private:
    /// Reads until `size` bytes are unread.
    [[nodiscard]] platform::Result<void> fill(std::size_t size);
    [[nodiscard]] platform::Result<std::size_t> readMore(std::size_t wanted);
    std::string_view take(std::size_t size);

    platform::Reader& source_;
    std::vector<char> buffer_ = std::vector<char>(128 * 1024);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::int64_t offset_ = 0;
};

[[nodiscard]] inline std::unexpected<platform::Error> unexpectedEnd() {
    return platform::failure(platform::ErrorKind::cut_off, "unexpected end of data");
}

}  // namespace reelwatch::recording
