/*
 * Saves a stream while it arrives and, past a limit, carries on in a new clip that can be played
 * alone. copyFLV reads the header and waits for tags; copyTags classifies those that have arrived,
 * moves the clip's clock and writes them, calling rotate at a suitable frame. classify keeps the
 * latest script and decoder headers all along, because rotate puts them at the head of the next
 * clip.
 */
#include "recording/split.h"

#include "recording/failure.h"
#include "recording/names.h"

namespace reelwatch::recording {
namespace {

/// Saves what arrived of the header or tag that a failed read broke off.
std::unexpected<fault::Error> brokenOff(const platform::Error& readError, const tagReader& reader, syncWriter& writer) {
    return std::unexpected(*fault::Join({readError, fault::ErrorOf(writer.write(reader.unread()))}));
}

}  // namespace

fault::Result<void> copyRest(tagReader& reader, syncWriter& writer) {
    while (true) {
        TRY_ASSIGN(const std::string_view bytes, reader.nextBytes());
        if (bytes.empty()) return {};
        TRY(writer.write(bytes));
    }
}

fault::Result<void> splitCapture::copyFLV(tagReader& reader) {
    const auto header = reader.header();
    if (!header) return brokenOff(header.error(), reader, writer_);
    if (!*header) return copyRest(reader, writer_);
    header_ = **header;
    // Bit 0 of the fifth header byte announces video. classify also sets the flag at the first
    // video tag, in case the header did not.
    hasVideo_ = (byteAt(header_, 4) & 1) != 0;
    TRY(writer_.write(header_));

    while (true) {
        const auto tag = reader.next();
        if (!tag) return brokenOff(tag.error(), reader, writer_);
        if (!*tag) return {};
        TRY(copyTags(reader, **tag));
    }
}

// The tags that have arrived lie end to end in the reader's buffer, so one write takes them all from there.
fault::Result<void> splitCapture::copyTags(tagReader& reader, flvTag first) {
    // Empty, but already pointing at the first tag, so that taking in a tag only means making the
    // view longer.
    std::string_view run = first.bytes.substr(0, 0);
    for (std::optional tag = first; tag; tag = reader.nextBuffered()) {
        const role kind = classify(*tag);
        if (kind != role::other) advanceClock(tag->timestamp());

        // armed_ still speaks of the tags before this one, so a clip cannot end without a frame.
        // The size check includes this tag, which makes the cut come before the limit is passed.
        if (armed_ && kind == role::rotationPoint && limitReached(run.size() + tag->bytes.size())) {
            // These bytes belong to the old clip, so they must be written before rotate finishes
            // it.
            TRY(writer_.write(run));
            if (const auto rotated = rotate(); !rotated) {
                // The tag at the cut is still saved in the current file before the error goes
                // back.
                return std::unexpected(*fault::Join({rotated.error(), fault::ErrorOf(writer_.write(tag->bytes))}));
            }
            run = tag->bytes;
        } else {
            run = {run.data(), run.size() + tag->bytes.size()};
        }
        armed_ |= kind != role::other;
    }
    return writer_.write(run);
}

// Also stores headers and notes video, so it must see each tag once and in order.
splitCapture::role splitCapture::classify(flvTag tag) {
    const auto remember = [&](std::string& latest) {
        latest = tag.bytes;
        return role::other;
    };
    const std::string_view data = tag.data();
    switch (tag.type()) {
        case tagType::script: return remember(script_);
        case tagType::audio:
            if (tag.isAACSequenceHeader()) return remember(audioHeader_);
            // Without video, each audio frame is a place to cut.
            return hasVideo_ || data.empty() ? role::other : role::rotationPoint;
        case tagType::video: break;
        default: return role::other;
    }

    hasVideo_ = true;
    const videoPacket packet(data);
    if (packet.isSequenceHeader()) return remember(videoHeader_);
    if (data.empty() || (packet.codec != videoCodec::unknown && !packet.isCodedFrame())) return role::other;
    // The upper four bits hold the frame type, which also serves codecs that are not recognized:
    // 0x12 gives 1, a keyframe.
    return packet.keyframe || byteAt(data, 0) >> 4 == 1 ? role::rotationPoint : role::frame;
}

// The first timestamp adds nothing. From 4294967290 to 10 the step is 16 ms; from 5000 back to
// 4000 it comes to 4294966296 and is ignored.
void splitCapture::advanceClock(std::uint32_t timestamp) {
    // Unsigned subtraction carries a step across the wrap; half the range or more is a step back, which adds nothing.
    const std::uint32_t step = timestamp - lastTimestamp_.value_or(timestamp);
    if (step < 1u << 31) clipLength_ += std::chrono::milliseconds(step);
    lastTimestamp_ = timestamp;
}

// With a size limit of 1000 and 990 bytes so far, a tag of 10 still fits and one of 11 is over.
bool splitCapture::limitReached(std::size_t unwritten) const {
    return (limit_.duration.count() > 0 && clipLength_ >= limit_.duration) ||
           (limit_.size > 0 && writer_.count() + static_cast<std::int64_t>(unwritten) > limit_.size);
}

// The next clip is created and given its head before the old one is finished, so a failure up to
// there leaves the old writer in use.
fault::Result<void> splitCapture::rotate() {
    auto next = syncWriter::create(clipPath(firstPath_, clipNumber_ + 1), writer_.clock());
    if (!next) {
        return needsAction("could not create the next raw FLV clip; check disk space and folder permissions",
                           next.error());
    }
    TRY(next->write(header_ + script_ + audioHeader_ + videoHeader_));

    // Braces evaluate from left to right, so the old file is finished before the new clip's start
    // time is taken.
    const Clip clip{writer_.finish({}), clipStarted_, next->path(), writer_.clock().wall()};
    writer_ = *std::move(next);
    clipStarted_ = clip.NextStartedAt;
    clipLength_ = {};
    ++clipNumber_;
    // Called after the state has moved on, and even if finishing failed; that error stops the
    // copying only afterwards.
    finished_(clip);
    if (clip.Err) return std::unexpected(*clip.Err);
    return {};
}

}  // namespace reelwatch::recording
