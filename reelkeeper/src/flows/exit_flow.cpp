/*
 * Takes the program from a quit request to the shell's exit. request_quit marks the program as
 * exiting and spawns a task, which stops the recordings under the operation lock, waits for their
 * processes and for the operations in flight, and then asks the store whether work is left. If
 * that fails or runs out of time, the exiting mark is cleared and the window shown, so the user
 * can try again.
 */
#include "flows/exit_flow.h"

#include "flows/events.h"
#include "flows/recovery_runtime.h"
#include "store/repair.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;

// One limit for the whole drain: the wait for the operation lock, the processes and the other
// operations share it.
constexpr auto longest_exit = 300s;
constexpr auto unnoticed_exit = 150ms;

std::unexpected<std::string> timed_out() {
    return fail("等待录制或转换收尾超时，程序已保留，请检查任务状态后重试");
}

/// Nothing is in flight, so what the store calls busy will never finish. Repairing it lets the next attempt pass.
Result<void> check_store(AppState& app) {
    const auto db = app.database.lock();
    TRY_ASSIGN(const bool busy, store_is_busy(*db));
    if (!busy) return {};
    TRY(repair_interrupted_work(*db, app.clock.wall()));
    return fail("仍有录制结果未保存完成，请检查任务状态后重试");
}

Result<void> drain_for_exit(AppState& app, const std::stop_token& limit) {
    auto operation = app.operation_lock.acquire(limit);
    if (!operation) return timed_out();
    const auto processes = stop_all_for_exit(app);
    // The exit handlers take the operation lock, so release it before waiting for the processes.
    operation.unlock();

    Result<void> saved;
    for (const auto& [task_id, status] : processes) {
        // Two layers: an empty outer result means the limit struck, the inner one is the
        // recording's own ending. An inner failure does not end the loop, so the other processes
        // are still waited for.
        const auto result = wait_process_result(status, limit);
        if (!result) return timed_out();
        if (!*result) saved = fail("任务 {} 收尾失败: {}", task_id, result->error());
    }
    // Idle first, then the detail: an operation still in flight may record one until it ends.
    if (!app.lifecycle.wait_until_idle(limit)) return timed_out();
    if (const auto detail = app.lifecycle.exit_detail()) return std::unexpected(*detail);
    TRY(saved);
    return check_store(app);
}

Result<void> shutdown_with_window(AppState& app, const std::stop_token& limit) {
    // A drain shorter than 150 ms passes without the window. If the thread cannot start, the
    // window shows at once.
    const auto reveal = platform::start_thread([&](std::stop_token done) {
        if (app.clock.sleep_for(unnoticed_exit, std::move(done))) app.shell.show_main_window();
    });
    if (!reveal) app.shell.show_main_window();
    return drain_for_exit(app, limit);
}

void run_shutdown(AppState& app, const std::stop_token& stop) {
    const platform::Deadline limit(app.clock, longest_exit, stop);
    const auto drained = shutdown_with_window(app, limit.token());
    // A stop of this task also cuts the drain short, so its error would be no news for the user.
    if (stop.stop_requested()) return;
    if (drained) {
        app.lifecycle.exit_allowed = true;
        app.shell.exit_application(0);
        return;
    }
    // Clearing the exiting mark lets begin_operation admit work again and the next request_quit
    // start over.
    app.lifecycle.set_lifecycle_message(fmt::format("退出未完成: {}", drained.error()), true);
    app.shell.show_main_window();
    emit_lifecycle_status(app);
}

}  // namespace

void request_quit(AppState& app) {
    if (!app.lifecycle.begin_exit()) return;
    emit_lifecycle_status(app);
    const auto spawned = app.tasks.spawn([&app](std::stop_token stop) { run_shutdown(app, stop); });
    if (spawned) return;
    app.lifecycle.set_lifecycle_message(fmt::format("退出未完成: 无法启动退出任务: {}", spawned.error().message), true);
    app.shell.show_main_window();
    emit_lifecycle_status(app);
}

std::map<Id, ProcessStatus> stop_all_for_exit(AppState& app) {
    // Recoveries go first, because an exit handler stays in its recovery until that ends, and its
    // process result is waited for.
    cancel_all_recoveries(app, RecoveryStopCause::program_exit);
    return app.recorder.stop_all_processes_for_exit();
}

}  // namespace reelkeeper
