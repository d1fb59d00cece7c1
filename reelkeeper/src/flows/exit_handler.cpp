/*
 * Settles what becomes of a recording once its process has ended. decide() gathers the facts under
 * the locks and may open a recovery, the segments get their last pass, and then, with those locks
 * released, the recording is restarted or finalised. An error in the decision, the restart or the
 * finalising abandons the task; an error of the last pass alone is only returned.
 */
#include "flows/exit_handler.h"

#include "flows/abandon.h"
#include "flows/events.h"
#include "flows/finalize.h"
#include "flows/recovery_runtime.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

// Serves a single run(). It keeps a reference to the context, which must outlive it.
class ExitHandler {
public:
    ExitHandler(AppState& app, const RecordingContext& context, ProcessOutcome outcome)
        : app_(app),
          context_(context),
          finalization_{.task_id = context.task_id, .outcome = std::move(outcome), .guard = context.guard} {}

    Result<void> run() {
        Result<void> result = decide();
        // Runs even if decide() failed, and before the restart or the finalising.
        const Result<void> last_pass = context_.segments ? context_.segments->finish() : Result<void>();
        if (result) result = recovery_ ? attempt_recovery_restart(app_, *recovery_, finalization_) : finalize();
        if (result) return last_pass;
        give_up(result.error());
        return result;
    }

private:
    /// Under the operation lock, so that no stop, start or cancellation comes between the findings and the decision.
    Result<void> decide() {
        const std::lock_guard operation(app_.operation_lock);
        // The flag is only ever raised here: an outcome that already counts as stopped stays so.
        if (app_.recorder.stop_was_requested(context_.task_id)) finalization_.outcome.manually_stopped = true;
        const auto progress = app_.recorder.process_progress_snapshot(context_.task_id);
        if (progress) note_recovery_media(app_, context_.room_id, context_.task_id, *progress);

        const auto db = app_.database.lock();
        TRY_ASSIGN(const RecordTask task, get_task(*db, context_.task_id));
        const AppSettings settings = load_settings();
        if (!settings.recording_recovery_enabled) {
            emit_recovery_changed(app_, app_.recoveries.close_recovery_when_disabled(task.room_id, task.id),
                                  RecoveryEvent::ended);
        } else if (!finalization_.outcome.manually_stopped && !app_.lifecycle.is_exiting()) {
            // Without an end in the snapshot the present moment stands in. Without a snapshot the
            // start falls back to the end as well, so the recording counts as having lasted no
            // time.
            const auto ended_at = (progress ? progress->ended_at : std::nullopt).value_or(app_.clock.now());
            recovery_ = app_.recoveries.open_recovery(task, setting_span(settings.recording_recovery_timeout_secs),
                                                      progress ? progress->started_at : ended_at, ended_at);
        }
        stop_cause_ = app_.recoveries.take_stop_cause(task.id);

        // If this fails, recovery_ may be set already; give_up() then closes that recovery as
        // failed.
        TRY(begin_finalizing(app_, *db, task));
        if (recovery_)
            emit_recovery_changed(app_, app_.recoveries.get_room_recovery(task.room_id), RecoveryEvent::started);
        return {};
    }

    Result<void> finalize() {
        // With a verification supplied, the finalizer does not query the room. After a manual stop
        // the auto policy still applies; after another cause, such as program_exit, it is left
        // out.
        if (stop_cause_) {
            finalization_.verification = LiveVerification{.message = "断流恢复已停止"};
            finalization_.apply_auto_policy = stop_cause_ == RecoveryStopCause::manual_stop;
        }
        return finalize_recording(app_, finalization_);
    }

    /// Leaves neither a running task nor an active recovery behind: either would block the room for good.
    void give_up(const std::string& error) {
        // Takes the locks in the same order as decide(): operation, then database. The database
        // lock is a temporary and ends with the next statement.
        const std::lock_guard operation(app_.operation_lock);
        abandon_task(app_, *app_.database.lock(), context_.task_id, error);
        if (!recovery_) return;
        emit_recovery_changed(app_, app_.recoveries.finish_recovery(*recovery_, RecoveryPhase::failed, error),
                              RecoveryEvent::failed);
        app_.lifecycle.record_exit_detail(error);
    }

    AppState& app_;
    const RecordingContext& context_;
    Finalization finalization_;
    // Set by decide() when recovery is enabled and neither a manual stop nor an exit is under way.
    // Its presence makes run() restart instead of finalise.
    std::optional<RecoveryHandle> recovery_;
    std::optional<RecoveryStopCause> stop_cause_;
};

}  // namespace

Result<void> on_recording_process_exit(AppState& app, const RecordingContext& context, ProcessOutcome outcome) {
    return ExitHandler(app, context, std::move(outcome)).run();
}

}  // namespace reelkeeper
