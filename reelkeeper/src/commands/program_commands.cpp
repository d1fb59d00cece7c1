/*
 * Reads and saves the settings, moves the database, and answers questions about the program
 * itself. A save passes through `apply_new_settings` to `store_settings`, which treats the
 * autostart entry and the settings file as one change; what depends on the settings is updated
 * after that has worked. Saving and migrating both take the operation lock before the database
 * lock, and both are refused once an exit has begun.
 */
#include "commands/commands.h"
#include "flows/events.h"
#include "flows/recovery_runtime.h"
#include "store/json.h"
#include "store/migration.h"
#include "store/version.h"

namespace reelkeeper {
namespace {

/// The autostart entry and the file change together, or neither does. The result is what `save_settings_file` says.
Result<std::string> store_settings(Shell& shell, const AppSettings& settings) {
    // Everything that can fail without leaving a trace comes first: the path, the validation and
    // the old autostart state, which is needed for the way back.
    TRY_ASSIGN(const platform::Path file, settings_path());
    TRY(validate_settings(settings));
    TRY_ASSIGN(const bool was_enabled, explain("读取系统自启动状态失败: {}", shell.read_autostart()));

    const auto synced = explain("设置系统自启动失败: {}", shell.sync_autostart(settings.launch_on_startup));
    // If the autostart entry could not be set, the file is not written and that error is carried
    // on as the result.
    Result<std::string> stored = synced ? save_settings_file(settings, file) : std::unexpected(synced.error());
    if (stored) return stored;

    // This also runs when the sync itself failed, as it may have got part of the way. If the old
    // state is back, the first error is returned alone; if not, the message holds both.
    if (const auto restored = shell.sync_autostart(was_enabled); !restored)
        return fail("{}；恢复原有自启动状态也失败: {}，请检查系统启动项后重试", stored.error(), restored.error());
    return stored;
}

/// The caller's operation lock keeps a migration from moving the database meanwhile. The page sends the secrets as it
/// was given them, so the file's stored forms tell which of them the user has changed.
Result<AppSettings> apply_new_settings(AppState& app, AppSettings settings) {
    // Whatever path the page sent is replaced, so a save cannot point the program at another
    // database.
    settings.db_path = app.database.lock()->path.text();
    const AppSettings before = load_settings();
    settings.stored_proxy = before.stored_proxy;
    settings.stored_cookie = before.stored_cookie;
    // A text that is not empty is a warning and not a failure: the settings are stored, and the
    // user is told what was not.
    TRY_ASSIGN(const std::string unsaved, store_settings(app.shell, settings));
    app.logs->apply_log_settings(settings);
    if (!unsaved.empty()) {
        app.logs->log_event(LogLevel::warning, "settings_secret_unsaved", {}, {{"message", unsaved}});
        report_desktop_error(app, unsaved);
    }
    return settings;
}

}  // namespace

Result<AppSettings> get_settings_cmd(AppState& app) {
    AppSettings settings = load_settings();
    settings.db_path = app.database.lock()->path.text();
    return settings;
}

Result<AppSettings> save_settings_cmd(AppState& app, AppSettings settings) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    const std::lock_guard operation(app.operation_lock);
    TRY_ASSIGN(AppSettings saved, apply_new_settings(app, std::move(settings)));
    // Runs after the save has succeeded, so a rejected form ends no recovery.
    if (!saved.recording_recovery_enabled) cancel_all_recoveries(app, RecoveryStopCause::recovery_disabled);
    // The window's close handler reads this copy, so the choice takes effect without a restart.
    app.lifecycle.close_behavior = saved.close_behavior;
    return saved;
}

Result<std::string> migrate_db_cmd(AppState& app, const std::string& new_path) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    TRY_ASSIGN(const platform::Path settings_file, settings_path());
    const std::lock_guard operation(app.operation_lock);
    // Both locks are held through the check and the migration, so no command that needs them can
    // slip in between. An active recovery counts as busy even while nothing is being recorded.
    const auto db = app.database.lock();
    if (app.recorder.has_running_recordings() || app.recoveries.any_active_recovery())
        return fail("{}", too_busy_to_migrate);
    return migrate_database(*db, new_path, settings_file);
}

Result<std::optional<UpdateInfo>> check_for_update(AppState& app) {
    // The token belongs to the task group, so a request under way can be told to stop when the
    // program ends.
    return fetch_update(repository_owner(), load_settings(), app.clock, app.tasks.token());
}

Result<RecordingLogInfo> get_recording_log_info(AppState& app) {
    return app.logs->get_recording_log_info();
}

Result<LifecycleStatus> get_lifecycle_status(AppState& app) {
    return app.lifecycle.lifecycle_snapshot();
}

Result<bool> is_autostart_available(AppState&) {
    return true;
}

}  // namespace reelkeeper
