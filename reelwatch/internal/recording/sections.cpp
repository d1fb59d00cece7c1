/*
 * Cuts a raw FLV into files that each run on without a break. splitFLV reads the tags in order and
 * hands them to a sectionWriter, which ends a section where time goes back, the video codec
 * changes or the audio configuration changes. Audio often shows such a break before video does, so
 * it is held in memory until a keyframe settles where it belongs. Keyframe digests tell a server's
 * replay, which is skipped, from a new start. end comes last: it closes the open file and hands
 * over the list.
 */
#include "recording/sections.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>

#include "platform/crypto.h"
#include "platform/file.h"
#include "recording/flv.h"

namespace reelwatch::recording {
namespace {

using fault::Fail;
using platform::File;

constexpr std::size_t mostHeldAudio = 8 * 1024 * 1024;
// A replay that reaches further back than this many keyframes is taken for a new start.
constexpr std::size_t rememberedKeyframes = 16;
constexpr char audioReset[] = "FLV audio timestamps reset without a new video boundary";
constexpr char audioChange[] = "FLV audio configuration changed without a new video boundary";

/// What tells a keyframe from another: a digest of its coded slices, which a server sends the same when it replays.
fault::Result<std::string> pictureDigest(std::string_view payload, videoCodec codec, std::size_t lengthSize) {
    // The payload is a row of NAL units, each behind a big-endian length of `lengthSize` bytes.
    platform::Sha256 digest;
    bool hasPicture = false;
    while (!payload.empty()) {
        if (payload.size() < lengthSize) return Fail("incomplete NAL length in replayed FLV keyframe");
        const std::size_t length = bigEndian(payload.substr(0, lengthSize));
        // The subtraction cannot wrap, since the check above leaves at least `lengthSize` bytes.
        if (length == 0 || length > payload.size() - lengthSize) return Fail("incomplete NAL in replayed FLV keyframe");

        const std::uint8_t lead = byteAt(payload, lengthSize);
        // H.264 has the unit type in the low five bits, and 1 to 5 are coded slices: 0x65 gives 5,
        // while 0x67 gives 7, a parameter set. HEVC has it in the six bits after the top one, and
        // slices lie below 32: 0x26 gives 19, and 0x40 gives 32, a parameter set.
        if (codec == videoCodec::h264 ? (lead & 31) >= 1 && (lead & 31) <= 5 : (lead >> 1 & 63) < 32) {
            digest.update(payload.substr(0, lengthSize + length));
            hasPicture = true;
        }
        payload.remove_prefix(lengthSize + length);
    }
    if (!hasPicture) return Fail("FLV keyframe contains no coded picture");
    return digest.finish();
}

/// Deals the tags of a recording out to sections. A section with video must begin with a keyframe, so audio that
/// belongs to the next section is held until that keyframe comes.
class sectionWriter {
public:
    sectionWriter(platform::Path folder, std::string_view header) : folder_(std::move(folder)), header_(header) {}

    fault::Result<void> add(flvTag tag) {
        if (tag.type() == tagType::audio) {
            // addAudioHeader skips two bytes to reach the configuration, so shorter packets must
            // stop here.
            if (tag.data().size() < 2) return Fail("incomplete FLV audio packet");
            return tag.isAACSequenceHeader() ? addAudioHeader(tag) : addAudioFrame(tag);
        }
        // Script tags are dropped, so the sections carry no metadata from the raw file.
        if (tag.type() != tagType::video) return {};
        const videoPacket packet(tag.data());
        if (packet.codec == videoCodec::unknown) return Fail("unsupported video tag while rebuilding FLV");
        if (packet.isSequenceHeader()) return addVideoHeader(tag, packet);
        return packet.isCodedFrame() ? addVideoFrame(tag, packet) : fault::Result<void>();
    }

    fault::Result<std::vector<flvSection>> end() {
        // Audio that went back in time still waits for its keyframe, so no section can take it.
        if (holdingAudio_) return Fail(audioReset);
        if (audioChanged_ && !heldAudio_.empty()) return Fail(audioChange);
        TRY(finishSection());
        if (sections_.empty()) return Fail("FLV contains no complete audio or video sections");
        return std::move(sections_);
    }

private:
    struct keyframe {
        std::uint32_t timestamp;
        std::string digest;
        bool operator==(const keyframe&) const = default;
    };

    [[nodiscard]] bool videoKnown() const { return !videoHeader_.empty(); }

    fault::Result<void> addAudioHeader(flvTag tag) {
        // Only the configuration after the two packet bytes is compared. A repeated header with
        // the same one starts nothing new.
        const bool differs = !audioHeader_.empty() && flvTag{audioHeader_}.data().substr(2) != tag.data().substr(2);
        // Held audio was encoded for the old configuration, but the next section would begin with
        // the new one.
        if (differs && !heldAudio_.empty()) return Fail(audioChange);
        // A section without audio so far can simply take the new configuration. Otherwise an
        // audio-only section ends here, and one with video goes on to its next keyframe.
        if (differs && file_ && sections_.back().audio) {
            if (!videoKnown()) TRY(finishSection());
            audioChanged_ = videoKnown();
        }
        audioHeader_ = tag.bytes;
        // Kept back while a replay is skipped or a change is pending; openSection then writes it
        // at the head of the next section.
        if (file_ && !dropAudioUpTo_ && !audioChanged_) TRY(file_->write(tag.bytes));
        return {};
    }

    fault::Result<void> addAudioFrame(flvTag tag) {
        const std::uint32_t time = tag.timestamp();
        // An empty optional compares below every time, so the first frame never counts as a step
        // back. During a replay earlier times are expected.
        if (lastAudio_ > time && !dropAudioUpTo_) {
            if (!videoKnown()) TRY(finishSection());
            holdingAudio_ = videoKnown();
        }
        if (holdingAudio_) return hold(tag, audioReset);
        // With 3010 as the last audio time before a replay, a frame at 3010 is dropped as a
        // repeat, and one at 3030 ends the dropping.
        if (dropAudioUpTo_ >= time) return {};

        dropAudioUpTo_.reset();
        lastAudio_ = time;
        if (audioChanged_) return hold(tag, audioChange);
        // With video known, audio cannot open a section, nor join the old one after a replay. It
        // waits for the keyframe.
        if (videoKnown() && (!file_ || resumeAfter_)) return hold(tag, "too much audio before the first video frame");
        if (!file_) TRY(openSection());
        sections_.back().audio = true;
        return file_->write(tag.bytes);
    }

    // `overflow` is the caller's reason for holding, and becomes the error once more than 8 MiB
    // would pile up.
    fault::Result<void> hold(flvTag tag, const char* overflow) {
        if (heldAudio_.size() + tag.bytes.size() > mostHeldAudio) return Fail(overflow);
        heldAudio_ += tag.bytes;
        lastHeld_ = tag.timestamp();
        return {};
    }

    fault::Result<void> addVideoHeader(flvTag tag, const videoPacket& packet) {
        // startOver leaves lastVideo_ alone, so it is cleared here. The first keyframe of the new
        // codec may then have any timestamp.
        if (videoKnown() && packet.codec != codec_) {
            TRY(startOver());
            lastVideo_.reset();
        }
        const std::string_view record = tag.data().substr(packet.payloadOffset);
        const auto lengthSize = nalLengthSize(packet.codec, record);
        // The decoder configuration record must start with version byte 1. Its length size is what
        // pictureDigest later uses to walk the units.
        if (!lengthSize || !record.starts_with('\1')) return Fail("invalid FLV sequence header while rebuilding MP4");

        videoHeader_ = tag.bytes;
        codec_ = packet.codec;
        lengthSize_ = *lengthSize;
        // During a replay the open section is about to end, so the header is only stored for the
        // next.
        if (file_ && !resumeAfter_) TRY(file_->write(tag.bytes));
        return {};
    }

    fault::Result<void> addVideoFrame(flvTag tag, const videoPacket& packet) {
        if (packet.codec != codec_) return Fail("video codec changed without a new FLV sequence header");
        if (packet.keyframe) return addKeyframe(tag, packet);
        // After a replay the new section must begin with a keyframe, so other frames are dropped
        // until one comes.
        if (resumeAfter_) return {};
        // Equal timestamps pass; only a real step back fails.
        if (lastVideo_ > tag.timestamp()) return Fail("FLV video timestamps reset outside a keyframe");
        if (!file_) return Fail("FLV video section has no initial keyframe");
        return writeVideo(tag);
    }

    fault::Result<void> addKeyframe(flvTag tag, const videoPacket& packet) {
        if (packet.payloadOffset > tag.data().size()) return Fail("incomplete FLV video packet");
        keyframe picture{tag.timestamp()};
        TRY_ASSIGN(picture.digest, pictureDigest(tag.data().substr(packet.payloadOffset), codec_, lengthSize_));

        // Say the last frame was at 3000 and a keyframe comes at 2000. If one with the same time
        // and digest is remembered, it is a replay and skipping begins; if not, everything starts
        // over. A keyframe at 4000 goes on, in a new section if a replay was being skipped.
        if (lastVideo_ >= picture.timestamp) {
            if (std::ranges::count(keyframes_, picture) > 0) {
                skipReplay();
                return {};
            }
            TRY(startOver());
        } else if (resumeAfter_ || audioChanged_) {
            // Time moves forward, but frames left out or a new audio configuration still call for
            // a new file.
            TRY(finishSection());
        }

        if (!file_) {
            TRY(openSection());
            TRY(writeHeldAudio());
        }
        if (keyframes_.size() == rememberedKeyframes) keyframes_.pop_front();
        keyframes_.push_back(std::move(picture));
        return writeVideo(tag);
    }

    /// The server has gone back to a keyframe that it sent before, as it does after a reconnect.
    void skipReplay() {
        // Audio held only because it went back is the start of the replay and already written. In
        // the other two cases held audio can be new, so it stays.
        if (!resumeAfter_ && !audioChanged_) heldAudio_.clear();
        // The caller has just compared lastVideo_ with a timestamp, so it has a value and the skip
        // surely begins.
        resumeAfter_ = lastVideo_;
        dropAudioUpTo_ = lastAudio_;
        holdingAudio_ = false;
    }

    /// What follows has nothing to do with what came before. Held audio stays: it belongs to what follows.
    fault::Result<void> startOver() {
        keyframes_.clear();
        resumeAfter_.reset();
        dropAudioUpTo_.reset();
        lastAudio_.reset();
        holdingAudio_ = false;
        return finishSection();
    }

    fault::Result<void> writeHeldAudio() {
        if (heldAudio_.empty()) return {};
        sections_.back().audio = true;
        // The next audio frame must be compared with the last one now in the file, not with one
        // from before the hold.
        lastAudio_ = lastHeld_;
        return file_->write(std::exchange(heldAudio_, {}));
    }

    fault::Result<void> writeVideo(flvTag tag) {
        sections_.back().video = true;
        lastVideo_ = tag.timestamp();
        // Writing the keyframe ends the skip for video. dropAudioUpTo_ may last longer, until
        // audio passes it too.
        resumeAfter_.reset();
        return file_->write(tag.bytes);
    }

    /// Only ever for a frame, so no section stays empty.
    fault::Result<void> openSection() {
        // Names count from "part-0.flv". The number is the list's size, and a section is listed
        // only once its file is open.
        const platform::Path name = folder_ / fmt::format("part-{}.flv", sections_.size());
        TRY_ASSIGN(file_, File::open(name, File::Mode::create_new, platform::Access::owner));
        sections_.push_back({name});
        // Both stored headers are whole tags, or empty if none has come, so they can simply be
        // joined.
        return file_->write(header_ + audioHeader_ + videoHeader_);
    }

    fault::Result<void> finishSection() {
        audioChanged_ = false;
        // file_ is emptied before the close, so even a failed close leaves no section open.
        if (file_) TRY(std::exchange(file_, std::nullopt)->close());
        return {};
    }

    const platform::Path folder_;
    const std::string header_;
    std::vector<flvSection> sections_;
    std::optional<File> file_;  ///< Of the last section, while that is open.

    std::string audioHeader_;
    std::string videoHeader_;
    videoCodec codec_ = videoCodec::unknown;
    std::size_t lengthSize_ = 0;

    std::optional<std::uint32_t> lastAudio_;
    std::optional<std::uint32_t> lastVideo_;
    std::deque<keyframe> keyframes_;

    std::string heldAudio_;
    std::uint32_t lastHeld_ = 0;
    bool holdingAudio_ = false;  ///< Audio has gone back in time, and video is expected to follow.
    bool audioChanged_ = false;  ///< Audio has a new configuration, so the section ends at the next keyframe.

    // Set while a replay is being skipped.
    std::optional<std::uint32_t> resumeAfter_;
    std::optional<std::uint32_t> dropAudioUpTo_;
};

}  // namespace

fault::Result<std::vector<flvSection>> splitFLV(const fault::Token& token, const platform::Path& raw,
                                                const platform::Path& folder) {
    TRY_ASSIGN(File file, File::open(raw));
    tagReader reader(file);
    TRY_ASSIGN(const auto header, reader.header());
    if (!header) return Fail("invalid FLV header");

    sectionWriter sections(folder, *header);
    while (true) {
        TRY(token.Check());
        const auto tag = reader.next();
        // cut_off means that the file ends inside a tag, as when a recording breaks off. All
        // sections up to there are kept.
        if (!tag && tag.error().kind != platform::ErrorKind::cut_off) return std::unexpected(tag.error());
        if (!tag || !*tag) break;
        TRY(sections.add(**tag));
    }

    // A last tag that lacks only the size after it is still whole.
    const std::size_t body = reader.nextLength() - tagTrailerSize;
    // The tail must reach past the tag head, which holds the length. A tag with 100 data bytes
    // takes 111 without its 4-byte trailer, so 111 to 114 bytes are completed with a rebuilt
    // trailer, and 110 are dropped.
    if (const std::string_view tail = reader.unread(); tail.size() >= std::max(body, tagHeadSize)) {
        const std::string whole = std::string(tail.substr(0, body)) + bigEndianBytes(body, tagTrailerSize);
        TRY(sections.add({whole}));
    }
    return sections.end();
}

}  // namespace reelwatch::recording
