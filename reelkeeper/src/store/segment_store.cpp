/*
 * Keeps the parts of a segmented recording in record_segments and the plan that names their files
 * in segment_outputs. While a recording runs, `sync_segments_from_manifest` compares the folder,
 * the manifest and the rows: it adds new parts, corrects start times and completes parts that have
 * a successor. `finish_open_segments` then closes what is still recording. A closed part may go
 * through conversion, whose states lead from idle or failed to queued, converting, and back to
 * idle or failed. Most changes of state carry their precondition in the WHERE clause, so a call
 * that comes too late changes no row.
 */
#include "store/segment_store.h"

#include <limits>

#include "platform/file.h"
#include "store/files.h"
#include "store/json.h"
#include "store/names.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

using platform::Path;

// The order must match the reads by position in `segment_from_row`.
const std::string select_segments =
    "SELECT id, task_id, segment_index, file_path, file_size, start_time, end_time, status, conversion_state, "
    "conversion_error, deleted FROM record_segments";

Result<RecordSegment> segment_from_row(Row& row) {
    RecordSegment segment;
    TRY(row.read(segment.id, segment.task_id, segment.segment_index, segment.file_path, segment.file_size,
                 segment.start_time, segment.end_time, segment.status, segment.conversion_state,
                 segment.conversion_error, segment.deleted));
    return segment;
}

// All four fields are required, since file names and estimated start times are worked out from the
// plan; one without them is an error, not a plan with defaults.
Result<SegmentOutput> parse_plan(std::string_view text) {
    static const std::vector<std::string> keys{"/file_prefix", "/output_pattern", "/manifest_path", "/duration_secs"};
    TRY_ASSIGN(const Json json, parse_strictly(text, keys));
    SegmentOutput plan;
    TRY(read_record(json, "SegmentOutput",
                    {{"file_prefix", plan.file_prefix, required},
                     {"output_pattern", plan.output_pattern, required},
                     {"manifest_path", plan.manifest_path, required},
                     {"duration_secs", plan.duration_secs, required}}));
    return plan;
}

Result<void> register_new_parts(Connection& db, const RecordTask& task, const SegmentOutput& plan,
                                const Manifest& manifest) {
    TRY_ASSIGN(auto parts, scan_segment_dir(plan));
    // Even an insert that is ignored advances the id counter, and so costs a write to the disk.
    for (const RecordSegment& known : task.segments) parts.erase(known.segment_index);

    // A part that the manifest does not list yet gets an estimated start. Parts count from 1, so
    // part 3 of a plan with 1800 seconds starts at (3 - 1) * 1800 = 3600 seconds after the task.
    // The sync corrects this once the entry appears.
    for (const auto& [index, file] : parts) {
        const ManifestEntry* entry = find_entry(manifest, index);
        const double start = entry ? entry->start_secs : (index - 1) * static_cast<double>(plan.duration_secs);
        TRY(register_segment(db, task.id, index, file, segment_time_at_offset(task.start_time, start)));
    }
    return {};
}

}  // namespace

Result<void> save_segment_output(Connection& db, Id task_id, const SegmentOutput& plan) {
    TRY(db.execute("INSERT INTO segment_outputs (task_id, output_json) VALUES (?1, ?2)", {task_id, json_text(plan)}));
    return {};
}

Result<std::optional<SegmentOutput>> get_segment_output(Connection& db, Id task_id) {
    TRY_ASSIGN(const auto texts,
               db.query_all<std::string>("SELECT output_json FROM segment_outputs WHERE task_id = ?1", {task_id}));
    // No row is a normal answer, for a task without a plan. A row that cannot be parsed is an
    // error, so the two are not confused.
    if (texts.empty()) return std::nullopt;
    auto plan = parse_plan(texts.front());
    if (!plan) return fail("Conversion error from type {} at index: {}, {}", "Text", 0, plan.error());
    return *std::move(plan);
}

Result<RecordSegment> get_segment(Connection& db, Id segment_id) {
    return db.query_one(select_segments + " WHERE id = ?1", {segment_id}, segment_from_row);
}

Result<std::vector<RecordSegment>> list_task_segments(Connection& db, Id task_id) {
    return db.query_all(select_segments + " WHERE task_id = ?1 ORDER BY segment_index", {task_id}, segment_from_row);
}

Result<std::int64_t> task_segments_size(Connection& db, Id task_id) {
    TRY_ASSIGN(const auto segments, list_task_segments(db, task_id));
    std::uint64_t total = 0;  // Unsigned, because a damaged row may hold any number.
    for (const RecordSegment& segment : segments) {
        // The size on disk comes first, because the stored one is written only when a part is
        // finished or converted. With one file of 300 bytes and a missing one stored as 200, the
        // total is 500.
        const auto status = platform::status(segment.file_path);
        total += static_cast<std::uint64_t>(status ? status->size : segment.file_size);
    }
    return static_cast<std::int64_t>(total);
}

Result<std::int64_t> recorded_size(Connection& db, const RecordTask& task) {
    // The presence of a plan decides whether the task counts as segmented; `file_path` is then not
    // looked at.
    return task.segment_output ? task_segments_size(db, task.id) : file_size_or_zero(task.file_path);
}

Result<std::map<std::uint32_t, Path>> scan_segment_dir(const SegmentOutput& plan) {
    const Path folder = Path(plan.file_prefix).parent();
    if (folder.empty()) return fail("分段目录无效");
    TRY_ASSIGN(const auto entries, explain("读取分段目录失败: {}", platform::list_folder(folder)));

    std::map<std::uint32_t, Path> parts;
    for (const auto& [name, type] : entries) {
        const auto index = segment_index_from_name(plan, name);
        // An FLV takes the place of whatever was found before, while another form only fills a
        // free place. The result thus does not depend on the order of the listing: part 2 as MP4
        // and then FLV, or the other way round, gives the FLV.
        if (type == platform::FileType::regular && index && (name.ends_with(".flv") || !parts.contains(*index)))
            parts[*index] = folder / name;
    }
    return parts;
}

bool next_part_exists(const SegmentOutput& plan, std::uint32_t index) {
    // The next number would wrap around to 0 and ask for the wrong file.
    if (index == std::numeric_limits<std::uint32_t>::max()) return false;
    const Path next = segment_path(plan, index + 1);
    // The successor may have been converted already, with only its MP4 left.
    return platform::exists(next) || platform::exists(next.with_extension(".mp4"));
}

Result<int> register_segment(Connection& db, Id task_id, std::uint32_t index, const Path& file,
                             const std::string& start_time) {
    // Returns 0 if the row was ignored and 1 if it was added. The status is not named, so it comes
    // from the default of the table.
    return db.execute(
        "INSERT OR IGNORE INTO record_segments (task_id, segment_index, file_path, start_time) VALUES (?1, ?2, ?3, ?4)",
        {task_id, index, file.text(), start_time});
}

Result<void> finish_segment(Connection& db, Id segment_id, TaskStatus status, const std::string& end_time) {
    TRY_ASSIGN(const RecordSegment segment, get_segment(db, segment_id));
    // The file decides over the caller: a part without data is stored as failed even when `status`
    // is completed. The condition on 'recording' lets the first verdict stand, and a later call
    // succeeds without changing anything.
    const std::int64_t size = file_size_or_zero(segment.file_path);
    TRY(db.execute(
        "UPDATE record_segments SET status = ?2, end_time = ?3, file_size = ?4 WHERE id = ?1 AND status = 'recording'",
        {segment_id, size > 0 ? status : TaskStatus::failed, end_time, size}));
    return {};
}

Result<void> finish_open_segments(Connection& db, Id task_id, TaskStatus status, const Manifest& manifest,
                                  platform::Time now) {
    TRY_ASSIGN(const RecordTask task, get_task(db, task_id));
    for (const RecordSegment& segment : task.segments) {
        if (segment.status != TaskStatus::recording) continue;
        // The manifest knows the real end of a part. One it does not list, such as a part cut off
        // before its entry was written, ends at `now`.
        const ManifestEntry* entry = find_entry(manifest, segment.segment_index);
        TRY(finish_segment(db, segment.id, status,
                           entry ? segment_time_at_offset(task.start_time, entry->end_secs) : format_utc_time(now)));
    }
    return {};
}

Result<void> sync_segments_from_manifest(Connection& db, Id task_id, const SegmentOutput& plan,
                                         const Manifest& manifest) {
    TRY_ASSIGN(const RecordTask task, get_task(db, task_id));
    TRY(register_new_parts(db, task, plan, manifest));

    // Read again, because `task` was loaded before the new parts were registered and does not hold
    // them.
    TRY_ASSIGN(const auto segments, list_task_segments(db, task_id));
    for (const RecordSegment& segment : segments) {
        if (segment.status != TaskStatus::recording) continue;
        const ManifestEntry* entry = find_entry(manifest, segment.segment_index);
        // Without an entry there is no known end, so the part stays open for a later sync or for
        // `finish_open_segments`.
        if (!entry) continue;
        // Compared first, so that a sync that finds nothing new writes nothing.
        if (const auto start = segment_time_at_offset(task.start_time, entry->start_secs); start != segment.start_time)
            TRY(db.execute("UPDATE record_segments SET start_time = ?2 WHERE id = ?1", {segment.id, start}));
        // The last part takes the verdict on the whole recording, which is not known yet.
        if (next_part_exists(plan, segment.segment_index))
            TRY(finish_segment(db, segment.id, TaskStatus::completed,
                               segment_time_at_offset(task.start_time, entry->end_secs)));
    }
    return {};
}

Result<int> hide_segment(Connection& db, Id segment_id) {
    // The row stays and is still listed, which also keeps its part number known: a file left in
    // the folder is not registered anew. A count of 0 means that the part was busy or missing.
    return db.execute(
        "UPDATE record_segments SET deleted = 1 WHERE id = ?1 AND status != 'recording' AND "
        "conversion_state NOT IN ('queued', 'converting')",
        {segment_id});
}

Result<bool> queue_segment_conversion(Connection& db, Id segment_id) {
    // One statement tests and claims the part. Of two requests in a row, the first changes one row
    // and gets true; the second finds 'queued' and gets false.
    TRY_ASSIGN(const int changed,
               db.execute("UPDATE record_segments SET conversion_state = 'queued', conversion_error = NULL "
                          "WHERE id = ?1 AND deleted = 0 AND status IN ('completed', 'interrupted', 'failed') "
                          "AND conversion_state IN ('idle', 'failed') AND file_path LIKE '%.flv'",
                          {segment_id}));
    return changed == 1;
}

Result<int> begin_segment_conversion(Connection& db, Id segment_id) {
    // A count of 0 tells the caller that the part is no longer queued, and so must not be
    // converted.
    return db.execute(
        "UPDATE record_segments SET conversion_state = 'converting' WHERE id = ?1 AND conversion_state = 'queued'",
        {segment_id});
}

Result<void> finish_segment_conversion(Connection& db, Id segment_id, const Result<ConvertedFile>& outcome) {
    // One transaction, so the part and the size of its task change together or not at all. A
    // failed conversion is an outcome to store, and the function itself still succeeds.
    return db.transaction([&]() -> Result<void> {
        if (outcome) {
            TRY(
                db.execute("UPDATE record_segments SET file_path = ?2, file_size = ?3, conversion_state = 'idle', "
                           "conversion_error = NULL WHERE id = ?1",
                           {segment_id, outcome->path, outcome->size}));
        } else {
            // Path and size keep their old values, and 'failed' is a state from which the part can
            // be queued again.
            TRY(db.execute(
                "UPDATE record_segments SET conversion_state = 'failed', conversion_error = ?2 WHERE id = ?1",
                {segment_id, outcome.error()}));
        }
        TRY_ASSIGN(const RecordSegment segment, get_segment(db, segment_id));
        // Must follow the update above, since the sum looks up the path that the row holds now.
        TRY_ASSIGN(const std::int64_t total, task_segments_size(db, segment.task_id));
        TRY(db.execute("UPDATE record_tasks SET file_size = ?2 WHERE id = ?1", {segment.task_id, total}));
        return {};
    });
}

// Changes the text alone. The conversion state stays as it is, so this does not mark a part as
// failed.
Result<int> set_segment_conversion_error(Connection& db, Id segment_id, const std::string& text) {
    return db.execute("UPDATE record_segments SET conversion_error = ?2 WHERE id = ?1", {segment_id, text});
}

}  // namespace reelkeeper
