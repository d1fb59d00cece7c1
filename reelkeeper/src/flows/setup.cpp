/*
 * Prepares the process and builds the application state. `prepare_data_home` comes first, since it
 * sets the environment that later code reads. `setup_app` then loads the settings, starts the
 * logs, and opens and repairs the database before the state that owns both is made. Errors up to
 * there, or in starting the monitor, stop the setup, while trouble with autostart or stored
 * secrets is only reported.
 */
#include "flows/setup.h"

#include "automation/schedule.h"
#include "flows/events.h"
#include "flows/monitor.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "store/json.h"
#include "store/repair.h"
#include "store/rooms.h"
#include "store/version.h"

namespace reelkeeper {
namespace {

using platform::Path;

Result<std::unique_ptr<DiagnosticLogs>> start_diagnostic_log(const AppSettings& settings, platform::Clock& clock) {
    TRY_ASSIGN(const Path folder, settings_dir());
    auto logs = std::make_unique<DiagnosticLogs>(folder / "logs", clock);
    // The settings are applied before the first event, so that it is already logged under them.
    logs->apply_log_settings(settings);
    logs->log_event(LogLevel::info, "application_started", {}, {{"version", program_version()}});
    return logs;
}

Result<void> normalize_auto_rooms_at_startup(Connection& db, const AppSettings& settings, platform::Time now) {
    // One transaction covers all the rooms, so a failure at one of them leaves none half updated.
    return db.transaction([&]() -> Result<void> {
        TRY_ASSIGN(auto rooms, list_rooms(db));
        for (LiveRoom& room : rooms) {
            normalize_auto_room(room, settings.auto_monitor_window_hours, now);
            TRY(save_room_auto_state(db, room));
        }
        return {};
    });
}

Result<Database> open_and_repair(const Path& path, const AppSettings& settings, platform::Time now) {
    TRY_ASSIGN(Database db, open_database(path));
    TRY(repair_interrupted_work(db, now));
    TRY(normalize_auto_rooms_at_startup(db, settings, now));
    return db;
}

/// A start that fails over the database names the file, so that the user can find it to move away or restore.
Result<Database> open_store(const Path& path, const AppSettings& settings, platform::Time now) {
    Result<Database> db = open_and_repair(path, settings, now);
    const Path file = platform::full_path(path);
    // An error that already names the file passes unchanged, so the path isn't shown twice.
    if (db || db.error().contains(file.text())) return db;
    return fail("{}（数据库文件: {}）", db.error(), file.text());
}

}  // namespace

std::optional<Path> prepare_data_home(const Path& program) {
    const Path installation = program.parent();
    // For `D:\Apps\Reel\app.exe` the data goes below `D:\Apps`, beside `Reel`. A program directly
    // in the root of a drive has no folder to put it beside, and gets none.
    if (installation.parent().empty() || installation.parent() == installation) return std::nullopt;
    const Path home = installation.parent() / "用户数据" / platform::user_name().value_or("Default") / "抖音";
    const Path temp = home / "Temp";
    // Creating the innermost folder creates the home above it too. The environment is set only
    // after this has worked.
    if (!platform::create_folders(temp)) return std::nullopt;

    platform::set_environment("BF_DY_HOME", home.text());
    platform::set_environment("WEBVIEW2_USER_DATA_FOLDER", (home / "WebView2").text());
    platform::set_environment("TEMP", temp.text());
    platform::set_environment("TMP", temp.text());
    return home;
}

Result<std::unique_ptr<AppState>> setup_app(Shell& shell, platform::Clock& clock) {
    const AppSettings settings = load_settings();
    TRY_ASSIGN(auto logs, start_diagnostic_log(settings, clock));
    TRY_ASSIGN(const Path path, database_path());
    TRY_ASSIGN(Database db, open_store(path, settings, clock.wall()));

    auto app = std::make_unique<AppState>(shell, clock, std::move(logs), std::move(db));
    app->lifecycle.close_behavior = settings.close_behavior;
    if (const auto synced = explain("同步系统自启动设置失败: {}", shell.sync_autostart(settings.launch_on_startup));
        !synced)
        report_desktop_error(*app, synced.error());
    if (const std::string notice = unopened_secrets_notice(settings); !notice.empty()) {
        app->logs->log_event(LogLevel::warning, "settings_secret_unopened", {}, {{"message", notice}});
        report_desktop_error(*app, notice);
    }
    // The monitor starts last, because it uses the finished state from its own thread. The plain
    // pointer stays valid on return: ownership moves to the caller, the object itself does not.
    TRY(explain("无法启动自动录制监控: {}", app->tasks.spawn([state = app.get()](std::stop_token stop) {
        run_auto_record_monitor(*state, stop);
    })));
    return app;
}

}  // namespace reelkeeper
