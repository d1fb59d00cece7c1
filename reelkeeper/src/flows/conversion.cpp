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

void serve_conversions(AppState& app) {
    for (;;) {
        auto queue = app.conversions.lock();
        if (queue->waiting.empty()) {
            queue->served = false;
            return;
        }
        const auto [segment_id, share] = std::move(queue->waiting.front());
        queue->waiting.pop_front();
        queue.unlock();
        (void)convert_segment_job(app, segment_id);  // Its outcome is in the segment's row.
    }
}

/// Queues the jobs behind those that wait already. A queue whose task cannot start fails all it holds, so that no
/// segment stays queued without a job.
void enqueue_conversions(AppState& app, const std::vector<Id>& segment_ids, const OperationGuard& guard) {
    auto queue = app.conversions.lock();
    for (const Id segment_id : segment_ids) queue->waiting.emplace_back(segment_id, guard);
    if (queue->served) return;
    const auto served = app.tasks.spawn([&app](std::stop_token) { serve_conversions(app); });
    if (served) {
        queue->served = true;
        return;
    }
    const auto stranded = std::exchange(queue->waiting, {});
    queue.unlock();
    const std::string error = fmt::format("无法启动转换任务: {}", served.error().message);
    for (const auto& [segment_id, share] : stranded)
        abandon_segment_conversion(app, *app.database.lock(), segment_id, error);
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
    if (guard_ && !segment_ids_.empty())
        enqueue_conversions(app_, segment_ids_, guard_);
    else if (!guard_)
        for (const Id segment_id : segment_ids_) (void)convert_segment_job(app_, segment_id);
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
