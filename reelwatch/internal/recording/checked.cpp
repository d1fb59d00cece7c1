/*
 * Checks a raw FLV tag by tag and rewrites its video, so that a stream copy can carry it. `next`
 * looks for the file header once; without one the bytes pass through as they are. Otherwise each
 * whole tag is noted, then checked, and a video tag is rewritten as well. Since noting comes
 * first, `seen` includes a tag that the check then refuses. Breaks in the media carry a
 * `mediaBreak` mark, by which `canRecoverMP4` knows them later.
 */
#include "recording/checked.h"

#include <fmt/format.h>

#include <utility>

namespace reelwatch::recording {
namespace {

using namespace std::string_view_literals;
using fault::Fail;

// The `sv` suffix keeps the zero bytes; as a plain C string it would end at the first one.
constexpr std::string_view startCode = "\0\0\0\1"sv;
// The size field of a tag has 24 bits, so it can state 16,777,215 bytes at most.
constexpr std::size_t largestTagData = (1 << 24) - 1;

std::unexpected<fault::Error> broken(mediaBreak kind, std::string text) {
    return std::unexpected(fault::Marked(fault::Error(std::move(text)), kind));
}

// Sequence headers are not media. In an AAC tag the second byte tells them apart: 0 is the
// configuration, 1 is sound.
bool isFLVMedia(flvTag tag) {
    if (tag.type() == tagType::video) return videoPacket(tag.data()).isCodedFrame();
    return tag.type() == tagType::audio && tag.data().size() >= 2 && (!tag.isAAC() || tag.data()[1] == 1);
}

/// Collects the parameter sets of a decoder configuration record, in start-code form.
class parameterReader {
public:
    explicit parameterReader(std::string_view record) : rest_(record) {}

    platform::Result<std::string> readAVC() {
        TRY_ASSIGN(const std::string_view head, take(6));
        // The low five bits of the sixth byte count the sequence parameter sets: 0xE1 & 31 = 1.
        // The picture parameter sets follow with a whole byte as their count.
        TRY(units(byteAt(head, 5) & 31));
        TRY(countedUnits(1));
        // Profiles above Baseline, Main and Extended may go on with extensions.
        if (const int profile = byteAt(head, 1); rest_.size() > 3 && profile != 66 && profile != 77 && profile != 88) {
            // Three bytes on chroma format and bit depth stand before the count of extension sets,
            // which is why more than 3 bytes must be left.
            TRY(take(3));
            TRY(countedUnits(1));
        }
        return sets_;
    }

    platform::Result<std::string> readHEVC() {
        // The last of these 23 bytes counts the arrays. Each array has one byte for its unit type,
        // then a two-byte count of units.
        TRY_ASSIGN(const std::string_view head, take(23));
        for (int arrays = byteAt(head, 22); arrays > 0; --arrays) {
            TRY(take(1));
            TRY(countedUnits(2));
        }
        return sets_;
    }

private:
    platform::Result<std::string_view> take(std::size_t size) {
        // A size of zero is an error too, so a record with an empty parameter set is refused.
        if (size == 0 || size > rest_.size()) return unexpectedEnd();
        return std::exchange(rest_, rest_.substr(size)).substr(0, size);
    }

    platform::Result<void> countedUnits(std::size_t countSize) {
        TRY_ASSIGN(const std::string_view count, take(countSize));
        return units(bigEndian(count));
    }

    platform::Result<void> units(std::uint32_t count) {
        for (; count > 0; --count) {
            // Each set has a two-byte length before it: 00 04 and four bytes become the start code
            // and the same four bytes.
            TRY_ASSIGN(const std::string_view length, take(2));
            TRY_ASSIGN(const std::string_view unit, take(bigEndian(length)));
            sets_.append(startCode).append(unit);
        }
        return {};
    }

    std::string_view rest_;
    std::string sets_;
};

fault::Result<std::string> videoParameters(videoCodec codec, std::string_view record) {
    // Both kinds of record begin with their version, which is 1.
    if (!record.starts_with('\1')) return Fail("invalid FLV video sequence header");
    parameterReader reader(record);
    return codec == videoCodec::h264 ? reader.readAVC() : reader.readHEVC();
}

}  // namespace

fault::Result<bool> flvVideo::appendTag(std::string& output, std::string_view data) {
    const videoPacket packet(data);
    if (!packet.isSequenceHeader() && !packet.isCodedFrame()) {
        output += data;
        return true;
    }
    const bool configured = codec_ != videoCodec::unknown;
    // Only another codec is a break. New parameter sets of the same codec, as after a change of
    // picture size, are taken over below.
    if (configured && packet.codec != codec_) {
        return broken(mediaBreak::videoCodecChange,
                      fmt::format("FLV video codec changed from {} to {}", nameOf(codec_), nameOf(packet.codec)));
    }
    // Without a sequence header the width of the NAL lengths is unknown, so the frame could not be
    // taken apart.
    if (packet.isCodedFrame() && (!configured || data.size() < packet.payloadOffset)) {
        return Fail("the raw FLV lacks a complete video sequence header");
    }
    output += data.substr(0, packet.payloadOffset);
    const std::string_view payload = data.substr(packet.payloadOffset);

    if (packet.isSequenceHeader()) {
        TRY_ASSIGN(parameters_, videoParameters(packet.codec, payload));
        codec_ = packet.codec;
        lengthSize_ = *nalLengthSize(codec_, payload);
        pendingParameters_ = true;
        output += parameters_;
        // The first header stays in the output. For a later one the caller discards the output,
        // and the new sets travel with the next frame through `pendingParameters_`.
        return !configured;
    }
    // The exchange must come first. Behind `packet.keyframe` it would be skipped for a keyframe,
    // and the flag would stay set for the frame after it.
    if (std::exchange(pendingParameters_, false) || packet.keyframe) output += parameters_;
    TRY(appendUnits(output, payload));
    return true;
}

// Replaces the length before each unit by a start code. With four-byte lengths, 00 00 00 02 AA BB
// becomes 00 00 00 01 AA BB; with shorter lengths the data grows.
fault::Result<void> flvVideo::appendUnits(std::string& output, std::string_view payload) const {
    while (!payload.empty()) {
        if (payload.size() < lengthSize_) return Fail("the raw FLV contains a partial video NAL length");
        const std::size_t length = bigEndian(payload.substr(0, lengthSize_));
        payload.remove_prefix(lengthSize_);
        if (length > payload.size()) return Fail("the raw FLV contains a partial video NAL unit");
        output.append(startCode).append(payload.substr(0, length));
        payload.remove_prefix(length);
    }
    return {};
}

fault::Result<std::string_view> processingFLV::next() {
    // The error comes one call late: `nextTag` first hands out the bytes of the incomplete tag,
    // and from then on each call fails here.
    if (truncation_) return std::unexpected(*truncation_);
    if (stage_ == stage::header) {
        // An error while reading the header counts as no header.
        const auto header = reader_.header().value_or(std::nullopt);
        stage_ = header ? stage::tags : stage::unchanged;
        if (header) return *header;
    }
    if (stage_ == stage::unchanged) return reader_.nextBytes();
    return nextTag();
}

fault::Result<std::string_view> processingFLV::nextTag() {
    while (true) {
        // Taken before the read, so that messages name the byte where the tag starts.
        const std::int64_t position = reader_.offset();
        const auto read = reader_.next();
        if (!read && read.error().kind == platform::ErrorKind::cut_off) {
            const std::string text = fmt::format("FLV ends in an incomplete tag at byte {}", position);
            truncation_ = broken(mediaBreak::flvTruncatedTail, text).error();
            return reader_.unread();
        }
        TRY_ASSIGN(const std::optional<flvTag> tag, read);
        if (!tag) return std::string_view();

        noteFormat(*tag);
        if (const auto checked = check(*tag); !checked) {
            return std::unexpected(fault::Annotate(fmt::format("FLV tag at byte {}: ", position), checked.error()));
        }
        if (tag->type() != tagType::video) return tag->bytes;
        TRY_ASSIGN(const std::string_view rewritten, rewrite(*tag, position));
        // A tag that was left out must not be returned as an empty piece, which would mean the
        // end, so the loop goes on to the next tag.
        if (!rewritten.empty()) return rewritten;
    }
}

void processingFLV::noteFormat(flvTag tag) {
    const std::string_view data = tag.data();
    // The upper four bits hold the sound format: 0xAF >> 4 = 10, which is AAC.
    if (tag.type() == tagType::audio && isFLVMedia(tag)) seen_.audio.note(byteAt(data, 0) >> 4);
    if (tag.type() != tagType::video) return;
    const videoPacket packet(data);
    if (packet.isCodedFrame() || packet.isForeignFrame()) seen_.video.note(std::to_underlying(packet.codec));
}

fault::Result<void> processingFLV::check(flvTag tag) {
    if (tag.isAACSequenceHeader()) {
        // A stream copy would play what follows by the first configuration, and so at the wrong pitch.
        const std::string_view config = tag.data().substr(2);
        // Until a sound frame has passed, a different configuration simply replaces the former
        // one.
        if (lastAudio_ && config != audioConfig_) {
            return broken(mediaBreak::audioConfigChange, "FLV audio configuration changed");
        }
        audioConfig_ = config;
    }
    if (!isFLVMedia(tag)) return {};

    std::optional<std::uint32_t>& last = tag.type() == tagType::audio ? lastAudio_ : lastVideo_;
    // An empty optional compares less than any number, so the first frame passes. Equal times pass
    // too: after 40 ms, 40 is accepted and 39 is not. Sound and picture are compared apart, as
    // they may interleave out of step.
    if (last > tag.timestamp()) {
        return broken(mediaBreak::flvTimestampRewind,
                      fmt::format("FLV tag type {} moved backwards from {} to {} ms", static_cast<int>(tag.type()),
                                  *last, tag.timestamp()));
    }
    last = tag.timestamp();
    return {};
}

fault::Result<std::string_view> processingFLV::rewrite(flvTag tag, std::int64_t position) {
    output_ = tag.bytes.substr(0, tagHeadSize);
    const auto kept = video_.appendTag(output_, tag.data());
    if (!kept) {
        return std::unexpected(fault::Annotate(fmt::format("FLV video tag at byte {}: ", position), kept.error()));
    }
    if (!*kept) return std::string_view();

    const std::size_t dataSize = output_.size() - tagHeadSize;
    if (dataSize > largestTagData) return Fail("video parameter sets exceed the FLV tag size limit");
    // The rewrite changes the length of the data, so both sizes must be set anew. The trailer
    // counts head and data but not itself: with FLV's 11-byte head, 100 bytes of data give 100
    // here and 111 there.
    output_.replace(1, 3, bigEndianBytes(dataSize, 3));
    output_ += bigEndianBytes(output_.size(), tagTrailerSize);
    return output_;
}

}  // namespace reelwatch::recording
