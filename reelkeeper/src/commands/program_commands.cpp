#include "commands/commands.h"
#include "flows/recovery_runtime.h"
#include "store/migration.h"
#include "store/version.h"

namespace reelkeeper {
namespace {

/// The autostart entry and the file change together, or neither does.
Result<void> store_settings(Shell& shell, const AppSettings& settings) {
    TRY_ASSIGN(const platform::Path file, settings_path());
    TRY(validate_settings(settings));
    TRY_ASSIGN(const bool was_enabled, explain("读取系统自启动状态失败: {}", shell.read_autostart()));

    auto stored = explain("设置系统自启动失败: {}", shell.sync_autostart(settings.launch_on_startup));
    if (stored) stored = save_settings_file(settings, file);
    if (stored) return {};

    if (const auto restored = shell.sync_autostart(was_enabled); !restored)
        return fail("{}；恢复原有自启动状态也失败: {}，请检查系统启动项后重试", stored.error(), restored.error());
    return stored;
}

/// The caller's operation lock keeps a migration from moving the database meanwhile.
Result<AppSettings> apply_new_settings(AppState& app, AppSettings settings) {
    settings.db_path = app.database.lock()->path.text();
    TRY(store_settings(app.shell, settings));
    app.logs->apply_log_settings(settings);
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
    if (!saved.recording_recovery_enabled) cancel_all_recoveries(app, RecoveryStopCause::recovery_disabled);
    app.lifecycle.close_behavior = saved.close_behavior;
    return saved;
}

Result<std::string> migrate_db_cmd(AppState& app, const std::string& new_path) {
    TRY_ASSIGN(const OperationGuard guard, app.lifecycle.begin_operation());
    TRY_ASSIGN(const platform::Path settings_file, settings_path());
    const std::lock_guard operation(app.operation_lock);
    const auto db = app.database.lock();
    if (app.recorder.has_running_recordings() || app.recoveries.any_active_recovery())
        return fail("{}", too_busy_to_migrate);
    return migrate_database(*db, new_path, settings_file);
}

Result<std::optional<UpdateInfo>> check_for_update(AppState& app) {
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
