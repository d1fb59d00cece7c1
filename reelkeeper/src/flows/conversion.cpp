#include "flows/conversion.h"

#include "flows/abandon.h"
#include "flows/events.h"

namespace reelkeeper {
namespace {

/// The outcome as stored, or why the database could not take it.
Result<Result<ConvertedFile>> convert_and_store(AppState& app, Id segment_id) {
    TRY(begin_segment_conversion(*app.database.lock(), segment_id));
    TRY_ASSIGN(const RecordSegment segment, get_segment(*app.database.lock(), segment_id));
    TRY(emit_segments_changed(app, segment.task_id));

    const auto remuxed = remux_flv_to_mp4(locate_ffmpeg(), segment.file_path, app.tasks.token());
    const auto outcome = remuxed ? Result<ConvertedFile>(remuxed->mp4) : std::unexpected(remuxed.error());
    TRY(finish_segment_conversion(*app.database.lock(), segment_id, outcome));
    if (const auto kept = remuxed ? discard_flv(*remuxed) : std::nullopt)
        TRY(set_segment_conversion_error(*app.database.lock(), segment_id, *kept));
    TRY(emit_segments_changed(app, segment.task_id));
    return Result<Result<ConvertedFile>>(std::in_place, outcome);
}

}  // namespace

Result<Remuxed> convert_flv_file(AppState& app, const platform::Path& flv) {
    const std::lock_guard turn(app.conversion_lock);
    return remux_flv_to_mp4(locate_ffmpeg(), flv, app.tasks.token());
}

Result<std::string> convert_segment_job(AppState& app, Id segment_id) {
    const std::lock_guard turn(app.conversion_lock);
    const auto stored = convert_and_store(app, segment_id);
    if (!stored) abandon_segment_conversion(app, *app.database.lock(), segment_id, stored.error());
    TRY_ASSIGN(const Result<ConvertedFile> outcome, stored);
    TRY(outcome);
    return outcome->path;
}

ConversionBatch::~ConversionBatch() {
    for (const Id segment_id : segment_ids_) {
        auto job = [&app = app_, segment_id, share = guard_](std::stop_token) {
            (void)convert_segment_job(app, segment_id);  // Its outcome is in the segment's row.
        };
        if (guard_)
            app_.tasks.spawn(std::move(job));
        else
            job({});
    }
}

Result<void> ConversionBatch::queue_completed(Connection& db, Id task_id) {
    if (!load_settings().auto_convert_mp4) return {};
    TRY_ASSIGN(const auto segments, list_task_segments(db, task_id));
    for (const RecordSegment& segment : segments) {
        if (!segment.awaits_conversion()) continue;
        TRY_ASSIGN(const bool queued, queue_segment_conversion(db, segment.id));
        if (queued) segment_ids_.push_back(segment.id);
    }
    return {};
}

}  // namespace reelkeeper
