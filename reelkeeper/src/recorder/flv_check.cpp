/*
 * Reads an FLV tag by tag to learn whether a stream copy into MP4 would lose something. The walk
 * jumps ahead by each tag's declared size, sorts audio and video data into configurations and
 * frames, and gathers the findings in two tracks. A changed configuration ends the walk with an
 * error; the start times are compared once it is over.
 */
#include "recorder/flv_check.h"

#include <cstdlib>
#include <optional>

#include "platform/file.h"

namespace reelkeeper {
namespace {

constexpr std::size_t file_header_size = 9;
constexpr std::size_t tag_header_size = 11;
constexpr std::size_t tag_trailer_size = 4;
constexpr std::size_t peeked_size = 2;  // Of a tag's data: enough to tell its kind.
constexpr std::uint32_t audio_tag = 8;
constexpr std::uint32_t video_tag = 9;
constexpr std::int64_t latest_start_ms = 5000;

enum class Packet { configuration, frame, other };

struct Track {
    std::string_view name;
    std::optional<std::string> configuration{};
    std::optional<std::int64_t> first_frame_ms{};
};

std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (const char byte : bytes.substr(at, size)) value = value << 8 | static_cast<unsigned char>(byte);
    return value;
}

Packet packet_of_type(std::uint32_t type) {
    return type == 0 ? Packet::configuration : type == 1 || type == 3 ? Packet::frame : Packet::other;
}

// Older video tags name the codec in the low half of the first byte, audio tags in the high half.
// So video 0x17 0x00 is H.264 with packet type 0, a configuration, and audio 0xAF 0x01 is an AAC
// frame.
Packet classify(std::uint32_t tag_type, std::string_view data) {
    const std::uint32_t high = big_endian(data, 0, 1) >> 4;
    const std::uint32_t low = big_endian(data, 0, 1) & 0x0F;
    // Enhanced tags put the packet type in the low half of the first byte: video 0x90 has high 9
    // and low 0, a configuration.
    const bool is_enhanced = tag_type == video_tag ? high >= 8 : high == 9;
    if (is_enhanced) return packet_of_type(low);
    const bool has_packet_type = tag_type == video_tag ? low == 7 || low == 12 : high == 10;  // H.264, HEVC; AAC.
    return has_packet_type ? packet_of_type(big_endian(data, 1, 1)) : Packet::frame;
}

/// Fewer bytes at the end of the file.
Result<std::string> read_at(platform::File& file, std::size_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    TRY(explain("无法检查 FLV: {}", file.seek(static_cast<std::int64_t>(offset))));
    TRY_ASSIGN(const std::size_t count, explain("无法检查 FLV: {}", platform::read_full(file, bytes)));
    bytes.resize(count);
    return bytes;
}

Result<void> note_configuration(Track& track, std::string configuration) {
    if (track.configuration && track.configuration != configuration)
        return fail("{}编码参数在录制中途发生变化", track.name);
    track.configuration = std::move(configuration);
    return {};
}

Result<void> walk_tags(platform::File& file, std::size_t offset, Track& video, Track& audio) {
    while (true) {
        TRY_ASSIGN(const std::string head, read_at(file, offset, tag_header_size + peeked_size));
        // Even an empty tag takes 15 bytes with its trailer, so fewer than 13 mean the end of the
        // file or a tag cut short. Neither is an error.
        if (head.size() < tag_header_size + peeked_size) return {};
        const std::uint32_t type = big_endian(head, 0, 1) & 0x1F;
        const std::size_t size = big_endian(head, 1, 3);

        // With less data than that, the peeked bytes would reach into the trailer.
        if ((type == video_tag || type == audio_tag) && size > peeked_size) {
            Track& track = type == video_tag ? video : audio;
            const Packet packet = classify(type, std::string_view(head).substr(tag_header_size));
            // The timestamp's top byte is stored after the lower three: 00 13 88, then 00, gives
            // 5000 ms.
            if (packet == Packet::frame && !track.first_frame_ms)
                track.first_frame_ms = big_endian(head, 7, 1) << 24 | big_endian(head, 4, 3);
            if (packet == Packet::configuration) {
                TRY_ASSIGN(std::string configuration, read_at(file, offset + tag_header_size + 1, size - 1));
                TRY(note_configuration(track, std::move(configuration)));
            }
        }
        offset += tag_header_size + size + tag_trailer_size;
    }
}

}  // namespace

Result<void> check_flv_fits_mp4(const platform::Path& flv) {
    TRY_ASSIGN(platform::File file, explain("无法检查 FLV: {}", platform::File::open(flv)));
    TRY_ASSIGN(const std::string header, read_at(file, 0, file_header_size));
    if (header.size() < file_header_size || !header.starts_with("FLV")) return fail("无法检查 FLV: 文件头无效");

    Track video{"视频"};
    Track audio{"音频"};
    // The header states its own length, and a trailer without a tag follows it: 9 + 4 puts the
    // first tag at 13.
    TRY(walk_tags(file, big_endian(header, 5, 4) + tag_trailer_size, video, audio));
    // A gap of exactly 5000 ms passes, and a missing track is not compared.
    if (video.first_frame_ms && audio.first_frame_ms &&
        std::abs(*video.first_frame_ms - *audio.first_frame_ms) > latest_start_ms)
        return fail("音频与视频的开始时间相差超过 {} 秒", latest_start_ms / 1000);
    return {};
}

}  // namespace reelkeeper
