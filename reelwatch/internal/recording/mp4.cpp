#include "recording/mp4.h"

#include <span>

#include "platform/file.h"
#include "recording/flv.h"

namespace reelwatch::recording {
namespace {

/// The boxes that lead to the one that names a track's kind.
constexpr std::string_view roadToHandler[] = {"moov", "trak", "mdia", "hdlr"};

/// Looks through the boxes from `begin` to `end` for the first name of `road`.
platform::Result<void> findHandlers(platform::File& file, std::int64_t begin, std::int64_t end,
                                    std::span<const std::string_view> road, tracks& found) {
    while (end - begin >= 8) {
        // A size and a name; then either a 64-bit size, or in a handler two fields and the kind.
        std::string head(20, '\0');
        TRY(file.seek(begin));
        TRY(platform::read_full(file, head));
        const auto field = [&](std::size_t at) { return std::string_view(head).substr(at, 4); };

        std::uint64_t size = bigEndian(field(0));
        const bool large = size == 1;
        if (large) size = std::uint64_t{bigEndian(field(8))} << 32 | bigEndian(field(12));
        if (size < 8 || size > static_cast<std::uint64_t>(end - begin)) break;
        const std::int64_t next = begin + static_cast<std::int64_t>(size);

        if (field(4) == road.front() && road.size() > 1) {
            TRY(findHandlers(file, begin + (large ? 16 : 8), next, road.subspan(1), found));
        } else if (field(4) == road.front()) {
            found.audio |= field(16) == "soun";
            found.video |= field(16) == "vide";
        }
        begin = next;
    }
    return {};
}

}  // namespace

fault::Result<tracks> tracksOfMP4(const platform::Path& path) {
    TRY_ASSIGN(auto file, platform::File::open(path));
    TRY_ASSIGN(const platform::FileStatus status, file.status());
    tracks found;
    TRY(findHandlers(file, 0, status.size, roadToHandler, found));
    return found;
}

}  // namespace reelwatch::recording
