/*
 * Lets the window and its tray icon stand in for each other, so that the user keeps a way to reach
 * the program. Requests to close or quit go to the handlers, and the window itself decides nothing
 * about them.
 */
#include "desktop/main_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "desktop/web_view.h"

namespace reelkeeper {

MainWindow::MainWindow(QObject& bridge, Handlers handlers) : handlers_(std::move(handlers)) {
    setObjectName("main");
    setWindowTitle(program_title);
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(make_web_view(bridge, *this));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Without this Qt would hide the window on its own, before the handler's owner has decided.
    event->ignore();
    handlers_.close_requested();
}

void MainWindow::show_main_window() {
    // The window comes first, so there is no moment with neither window nor icon.
    focus_main_window();
    hide_tray_icon();
}

Result<void> MainWindow::hide_to_tray() {
    auto shown = show_tray_icon();
    // The window is hidden only once the icon is up. The error is still returned after the
    // fallback.
    if (shown) {
        hide();
    } else {
        show_main_window();
    }
    return shown;
}

void MainWindow::focus_main_window() {
    // Clears just the minimized bit, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

Result<void> MainWindow::show_tray_icon() {
    if (windowIcon().availableSizes().isEmpty()) return fail("无法读取应用图标");
    // The icon's rectangle would not tell: it is empty until the tray has taken the icon, and in some trays always.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return fail("系统托盘暂不可用，窗口将保持打开，请稍后重试");
    // Built once and reused, or the menu would gain its entries again each time.
    if (!tray_icon_) build_tray_icon();
    tray_icon_->show();
    return {};
}

void MainWindow::hide_tray_icon() {
    if (tray_icon_) tray_icon_->hide();
}

void MainWindow::build_tray_icon() {
    // Queued, because showing the window takes away the icon whose event is being handled.
    connect(tray_menu_.addAction("显示主窗口"), &QAction::triggered, this, &MainWindow::show_main_window,
            Qt::QueuedConnection);
    connect(tray_menu_.addAction("退出程序"), &QAction::triggered, this, handlers_.quit_requested);

    tray_icon_ = std::make_unique<QSystemTrayIcon>(windowIcon());
    tray_icon_->setObjectName("main-tray");
    tray_icon_->setToolTip(windowTitle());
    // The icon does not own the menu. The menu is declared before the icon and so is destroyed
    // after it.
    tray_icon_->setContextMenu(&tray_menu_);
    const auto on_tray_icon_event = [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) show_main_window();
    };
    connect(tray_icon_.get(), &QSystemTrayIcon::activated, this, on_tray_icon_event, Qt::QueuedConnection);
}

}  // namespace reelkeeper
