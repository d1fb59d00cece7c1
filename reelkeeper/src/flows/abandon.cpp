#include "flows/abandon.h"

#include <nlohmann/json.hpp>

#include "flows/events.h"
#include "store/repair.h"
#include "store/segment_store.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;

/// A try at a locked file holds the database lock for seconds, so the others need time in between.
constexpr auto retry_interval = 10s;

void keep_trying(AppState& app, Connection& db, std::function<Result<void>(Connection&)> close) {
    const auto is_settled = [close = std::move(close)](Connection& connection) {
        const Result<void> closed = close(connection);
        return closed || closed.error() == no_rows;
    };
    if (is_settled(db)) return;
    const auto spawned = app.tasks.spawn([&app, is_settled](std::stop_token stop) {
        while (app.clock.sleep_for(retry_interval, stop))
            if (is_settled(*app.database.lock())) return;
    });
    // The next start repairs the row instead.
    if (!spawned)
        app.logs->log_event(LogLevel::error, "abandon_retry_failed", LogSubject{},
                            {{"error", spawned.error().message}});
}

}  // namespace

void abandon_task(AppState& app, Connection& db, Id task_id, const std::string& error) {
    keep_trying(app, db, [&app, task_id, error](Connection& connection) -> Result<void> {
        TRY_ASSIGN(RecordTask task, get_task(connection, task_id));
        if (!task.is_running()) return {};
        TRY(repair_task(connection, task_id, app.clock.wall()));
        TRY_ASSIGN(task, get_task(connection, task_id));
        const bool failed = task.status == TaskStatus::failed;
        emit_recording_status(app, task, failed ? StatusReason::failed : StatusReason::interrupted, error);
        return {};
    });
}

void abandon_task_conversion(AppState& app, Connection& db, const RecordTask& before) {
    keep_trying(app, db, [&app, before](Connection& connection) -> Result<void> {
        TRY_ASSIGN(RecordTask task, get_task(connection, before.id));
        if (!task.is_running()) return {};
        task.status = before.status;
        TRY(set_task_status(connection, task.id, task.status));
        emit_recording_status(app, task, StatusReason::conversion_finished);
        return {};
    });
}

void abandon_segment_conversion(AppState& app, Connection& db, Id segment_id, const std::string& error) {
    keep_trying(app, db, [&app, segment_id, error](Connection& connection) -> Result<void> {
        TRY_ASSIGN(const RecordSegment segment, get_segment(connection, segment_id));
        if (!segment.is_converting()) return {};
        TRY(finish_segment_conversion(connection, segment_id, std::unexpected(error)));
        TRY_ASSIGN(const RecordTask task, get_task(connection, segment.task_id));
        emit_segments_changed(app, task);
        return {};
    });
}

}  // namespace reelkeeper
