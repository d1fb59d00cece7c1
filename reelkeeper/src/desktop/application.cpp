/*
 * Builds the desktop program around the engine and runs its event loop. `run_app` sets up Qt,
 * `run_shell` makes sure of a single instance, and `DesktopShell` connects the engine's `Shell`
 * calls to the window, the page and the autostart entry. Requests to quit from the window, the
 * system's signals and Qt itself meet in `quit`, which starts the engine's exit flow;
 * `exit_application` then ends the loop. The engine is created last and destroyed first, since it
 * calls back into the rest.
 */
#include "desktop/application.h"

#include <QApplication>
#include <algorithm>

#include "desktop/bridge.h"
#include "desktop/main_window.h"
#include "desktop/web_view.h"
#include "flows/events.h"
#include "flows/exit_flow.h"
#include "flows/setup.h"
#include "platform/desktop/autostart.h"
#include "platform/desktop/failed_start.h"
#include "platform/desktop/qt.h"
#include "platform/desktop/quit_signals.h"
#include "platform/desktop/single_instance.h"
#include "platform/environment.h"

namespace reelkeeper {
namespace {

using platform::desktop::post;

constexpr char program_name[] = "reelkeeper";
// Written into the autostart entry and looked for by `run_app`, so a start at login goes to the
// tray.
constexpr char hidden_flag[] = "--hidden";

/// Joins the engine to the window, the page and the system.
class DesktopShell final : public QObject, public Shell {
public:
    DesktopShell() {
        QCoreApplication::instance()->installEventFilter(this);
        // When Windows shuts down this is the only notice, and the process is ended as soon as it returns.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            // The bridge lets go of the state first, so that it is not left with a pointer to an
            // engine that is being destroyed.
            bridge_.set_state(nullptr);
            app_.reset();
        });
    }

    [[nodiscard]] Result<void> start(bool hidden) {
        TRY_ASSIGN(app_, setup_app(*this));
        bridge_.set_state(app_.get());
        if (!hidden) {
            // A failed start in the tray is reported and does not end the program, as the engine
            // is already running.
            window_.show_main_window();
        } else if (const auto done = explain("初始化窗口或托盘失败: {}", window_.hide_to_tray()); !done) {
            report_desktop_error(*app_, done.error());
        }
        return {};
    }

    void emit_event(std::string_view name, std::string json) override { bridge_.send_event(name, json); }

    void show_main_window() override {
        post(*this, [this] { window_.show_main_window(); });
    }

    void exit_application(int code) override {
        // Posted, so the caller returns before the event loop is told to end.
        post(*this, [code] { QCoreApplication::exit(code); });
    }

    Result<bool> read_autostart() override { return plainly(platform::desktop::has_autostart(program_name)); }

    Result<void> sync_autostart(bool enabled) override {
        return plainly(enabled ? platform::desktop::enable_autostart(program_name, {hidden_flag})
                               : platform::desktop::disable_autostart(program_name));
    }

protected:
    /// Turns the toolkit's own request to quit into ours.
    bool eventFilter(QObject*, QEvent* event) override {
        // The event passes through before the engine exists, after it is gone, and once the exit
        // flow has allowed it. Otherwise it is ignored and swallowed, and the exit flow is started
        // in its place; without the `exit_allowed` test the program could not quit at all.
        if (event->type() != QEvent::Quit || !app_ || app_->lifecycle.exit_allowed) return false;
        event->ignore();
        quit();
        return true;
    }

private:
    void quit() {
        if (app_) request_quit(*app_);
    }

    void handle_close_requested() {
        // A second click on the close button during an exit changes nothing.
        if (!app_ || app_->lifecycle.is_exiting()) return;
        if (app_->lifecycle.close_behavior == CloseBehavior::exit) return quit();
        if (const auto done = explain("隐藏到托盘失败: {}", window_.hide_to_tray()); !done) {
            report_desktop_error(*app_, done.error());
        }
    }

    platform::desktop::QuitSignals quit_signals_{[this] { quit(); }};
    // Declared before the window, which is given a reference to it and is destroyed before it.
    Bridge bridge_;
    MainWindow window_{bridge_,
                       {.close_requested = [this] { handle_close_requested(); }, .quit_requested = [this] { quit(); }}};
    std::unique_ptr<AppState> app_;  // Last, because its tasks use the rest until they are joined.
};

Result<int> run_shell(bool hidden) {
    // Declared before `instance`, whose callback refers to it, so the instance is released before
    // the shell is destroyed.
    std::optional<DesktopShell> shell;
    const auto on_second_instance = [&] { shell->show_main_window(); };
    TRY_ASSIGN(const auto instance,
               explain("应用启动失败: {}", platform::desktop::SingleInstance::claim(program_name, on_second_instance)));
    // Another copy holds the name, so this one ends as a success without ever building a shell or
    // an engine.
    if (!instance) return 0;

    TRY(shell.emplace().start(hidden));
    return QApplication::exec();
}

}  // namespace

int run_app(int argc, char** argv) {
    const bool hidden = std::ranges::count(platform::program_arguments(argc, argv), hidden_flag) > 0;

    prepare_web_view();
    int only_the_name = 1;  // Qt and Chromium have flags of their own, and the program has none but that one.
    // Qt keeps a reference to the argument count, so it has to be a variable that outlives the
    // application.
    const QApplication application(only_the_name, argv);
    QApplication::setApplicationName(program_name);
    QApplication::setWindowIcon(QPixmap(":/icon.png"));
    // Hiding the window to the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // The shell is created and destroyed inside this call, while `application` still exists.
    const Result<int> code = run_shell(hidden);
    if (!code) {
        platform::write_standard_error(code.error() + "\n");
        platform::desktop::show_failed_start(program_title, code.error());
    }
    // A start that failed gives exit code 1; otherwise the code is that of the event loop, or 0
    // for a second instance.
    return code.value_or(1);
}

}  // namespace reelkeeper
