#pragma once

#include <map>
#include <vector>

#include "platform/path.h"
#include "store/connection.h"
#include "store/manifest.h"
#include "store/records.h"

namespace reelkeeper {

/// A task has one plan; a second is refused.
[[nodiscard]] Result<void> save_segment_output(Connection& db, Id task_id, const SegmentOutput& plan);
[[nodiscard]] Result<std::optional<SegmentOutput>> get_segment_output(Connection& db, Id task_id);

[[nodiscard]] Result<RecordSegment> get_segment(Connection& db, Id segment_id);
/// In the order of recording, hidden ones included.
[[nodiscard]] Result<std::vector<RecordSegment>> list_task_segments(Connection& db, Id task_id);
/// What the parts take on disk; the stored size counts for one that is gone.
[[nodiscard]] Result<std::int64_t> task_segments_size(Connection& db, Id task_id);
/// The size of a task's one file, or of its parts.
[[nodiscard]] Result<std::int64_t> recorded_size(Connection& db, const RecordTask& task);

/// The plan's files by part number. Of a part that is there in both forms, the FLV.
[[nodiscard]] Result<std::map<std::uint32_t, platform::Path>> scan_segment_dir(const SegmentOutput& plan);
[[nodiscard]] bool next_part_exists(const SegmentOutput& plan, std::uint32_t index);

/// Adds a part as recording, unless it is known.
[[nodiscard]] Result<int> register_segment(Connection& db, Id task_id, std::uint32_t index, const platform::Path& file,
                                           const std::string& start_time);
/// Closes a part that is still recording; as failed if its file is missing or empty.
[[nodiscard]] Result<void> finish_segment(Connection& db, Id segment_id, TaskStatus status,
                                          const std::string& end_time);
/// Closes all such parts of a task, each at its end in `manifest`, or else at `now`.
[[nodiscard]] Result<void> finish_open_segments(Connection& db, Id task_id, TaskStatus status, const Manifest& manifest,
                                                platform::Time now);
/// Registers the parts on disk, and completes each that the manifest lists and that has a successor.
[[nodiscard]] Result<void> sync_segments_from_manifest(Connection& db, Id task_id, const SegmentOutput& plan,
                                                       const Manifest& manifest);
/// Marks a part as deleted, unless it is recording or converting. Its file stays.
[[nodiscard]] Result<int> hide_segment(Connection& db, Id segment_id);

struct ConvertedFile {
    std::string path;
    std::int64_t size = 0;
};

/// False unless it is a finished, visible FLV part that is not being converted.
[[nodiscard]] Result<bool> queue_segment_conversion(Connection& db, Id segment_id);
[[nodiscard]] Result<int> begin_segment_conversion(Connection& db, Id segment_id);
/// Stores the new file or the failure, together with the task's new size.
[[nodiscard]] Result<void> finish_segment_conversion(Connection& db, Id segment_id,
                                                     const Result<ConvertedFile>& outcome);
[[nodiscard]] Result<int> set_segment_conversion_error(Connection& db, Id segment_id, const std::string& text);

}  // namespace reelkeeper
