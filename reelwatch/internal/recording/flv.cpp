/*
 * Decodes the fields at the start of FLV video data and cuts a byte stream into whole tags. A
 * tagReader is asked for the header first and then for tags: fill reads until enough bytes are
 * unread, and take hands out a view of them. Since readMore may move or reallocate the buffer, a
 * call that reads ends the life of earlier views.
 */
#include "recording/flv.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tiktok/media.h"

namespace reelwatch::recording {

std::string bigEndianBytes(std::size_t value, int size) {
    std::string bytes;
    while (size-- > 0) bytes += static_cast<char>(value >> (8 * size));
    return bytes;
}

std::string_view nameOf(videoCodec codec) {
    return codec == videoCodec::h264 ? "h264" : codec == videoCodec::hevc ? "hevc" : "";
}

videoPacket::videoPacket(std::string_view data) {
    if (data.size() < 5) return;
    const std::uint8_t lead = byteAt(data, 0);
    // The top bit marks the enhanced header, so it is masked off: 0x91 gives frame type 1, a
    // keyframe.
    const int frameType = lead >> 4 & 7;
    keyframe = frameType == 1;
    picture = frameType >= 1 && frameType <= 4;
    if (const bool enhanced = (lead & 0x80) != 0; enhanced) {
        const std::string_view fourCC = data.substr(1, 4);
        if (fourCC == "avc1") codec = videoCodec::h264;
        if (fourCC == "hvc1" || fourCC == "hev1") codec = videoCodec::hevc;
        packetType = lead & 15;
        payloadOffset = packetType == 1 ? 8 : 5;  // Only that type carries a composition time.
    } else {
        if ((lead & 15) == 7) codec = videoCodec::h264;
        if ((lead & 15) == 12) codec = videoCodec::hevc;
        packetType = byteAt(data, 1);
        payloadOffset = 5;
    }
}

std::optional<std::size_t> nalLengthSize(videoCodec codec, std::string_view record) {
    // The low two bits there hold the size less one, so 0xFF means four bytes.
    const std::size_t at = codec == videoCodec::h264 ? 4 : 21;
    if (record.size() <= at) return std::nullopt;
    return (byteAt(record, at) & 3) + 1;
}

platform::Result<std::optional<std::string_view>> tagReader::header() {
    TRY(fill(tiktok::FLVSignatureSize));
    const auto length = tiktok::FLVHeaderLength(unread());
    if (!length) return std::nullopt;
    TRY(fill(*length));
    return take(*length);
}

std::size_t tagReader::nextLength() const {
    // Until the head is there its size field cannot be read, which is why next() fills twice. A
    // data size of 256 then gives 11 + 256 + 4 = 271.
    if (unread().size() < tagHeadSize) return tagHeadSize;
    return tagHeadSize + bigEndian(unread().substr(1, 3)) + tagTrailerSize;
}

std::optional<flvTag> tagReader::nextBuffered() {
    const std::size_t length = nextLength();
    return unread().size() < length ? std::nullopt : std::optional(flvTag{take(length)});
}

platform::Result<std::optional<flvTag>> tagReader::next() {
    if (unread().empty()) {
        // Only an end between two tags is a proper end; once a byte of a tag has come, fill
        // reports the shortage.
        TRY_ASSIGN(const std::size_t count, readMore(1));
        if (count == 0) return std::nullopt;
    }
    TRY(fill(tagHeadSize));
    TRY(fill(nextLength()));
    return nextBuffered();
}

platform::Result<std::string_view> tagReader::nextBytes() {
    if (unread().empty()) TRY(readMore(1));
    return take(unread().size());
}

platform::Result<void> tagReader::fill(std::size_t size) {
    while (unread().size() < size) {
        TRY_ASSIGN(const std::size_t count, readMore(size));
        if (count == 0) return unexpectedEnd();
    }
    return {};
}

platform::Result<std::size_t> tagReader::readMore(std::size_t wanted) {
    // The unread bytes move to the front: with begin_ 100 and end_ 150, they become 0 and 50.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= std::exchange(begin_, 0);
    }
    // It grows with the bytes that come, not with the length that a damaged tag claims.
    if (end_ == buffer_.size()) buffer_.resize(std::min(wanted, 2 * buffer_.size()));
    TRY_ASSIGN(const std::size_t count, source_.read(std::span(buffer_).subspan(end_)));
    end_ += count;
    return count;
}

std::string_view tagReader::take(std::size_t size) {
    // The caller must have made sure that `size` bytes are unread, because begin_ advances by the
    // full size regardless.
    const std::string_view bytes = unread().substr(0, size);
    begin_ += size;
    offset_ += static_cast<std::int64_t>(size);
    return bytes;
}

}  // namespace reelwatch::recording
