#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "store/records.h"
#include "store/result.h"

// The files of a segmented recording: its numbered parts, and the CSV list to which FFmpeg adds each finished one.

namespace reelkeeper {

[[nodiscard]] SegmentOutput make_segment_output(const platform::Path& folder, std::string_view stem,
                                                std::uint64_t duration_secs);
/// The FLV file of part `index`.
[[nodiscard]] platform::Path segment_path(const SegmentOutput& plan, std::uint32_t index);
/// The number of the part that a file of this name holds, as FLV or MP4; nothing if it is not one of the plan's.
[[nodiscard]] std::optional<std::uint32_t> segment_index_from_name(const SegmentOutput& plan, std::string_view name);

/// A finished part, with its times in seconds from the beginning of the recording.
struct ManifestEntry {
    double start_secs = 0;
    double end_secs = 0;
    std::uint32_t segment_index = 0;
};

using Manifest = std::vector<ManifestEntry>;

struct ManifestCursor {
    std::string pending;  ///< A line that FFmpeg has not finished yet.
    std::int64_t offset = 0;
};

/// The lines completed since the last call; none while there is no file. A call that fails loses the lines it took.
[[nodiscard]] Result<Manifest> read_manifest_increment(ManifestCursor& cursor, const SegmentOutput& plan);
[[nodiscard]] Result<Manifest> read_manifest_rows(const SegmentOutput& plan);
[[nodiscard]] Result<ManifestEntry> parse_manifest_line(std::string_view line, const SegmentOutput& plan);
/// The first entry for part `index`, if any.
[[nodiscard]] const ManifestEntry* find_entry(const Manifest& manifest, std::uint32_t index);

/// The database time that lies `seconds` after `base`; after the present if that cannot be read.
[[nodiscard]] std::string segment_time_at_offset(std::string_view base, double seconds);

}  // namespace reelkeeper
