#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>

#include "store/result.h"

namespace reelkeeper {

/// The name on the program's windows.
inline constexpr char program_title[] = "Brightfold · Reelkeeper";

/// The one window, created hidden, and the tray icon that stands in for it. For the main thread.
class MainWindow : public QWidget {
public:
    struct Handlers {
        std::function<void()> close_requested;  ///< The window never closes by itself.
        std::function<void()> quit_requested;
    };

    MainWindow(QObject& bridge, Handlers handlers);

    /// Brings the window to the front and takes the tray icon away.
    void show_main_window();
    /// Hides the window behind the tray icon. Without a tray the window is shown instead, so that it stays in reach.
    [[nodiscard]] Result<void> hide_to_tray();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void focus_main_window();
    [[nodiscard]] Result<void> show_tray_icon();
    void hide_tray_icon();
    void build_tray_icon();

    Handlers handlers_;
    QMenu tray_menu_;
    std::unique_ptr<QSystemTrayIcon> tray_icon_;  // Built when it is first needed.
};

}  // namespace reelkeeper
