#pragma once

#include <QMainWindow>
#include <QStackedLayout>
#include <QTimer>
#include <map>
#include <optional>

#include "app/application.h"
#include "app/translation.h"
#include "platform/desktop/dark_mode.h"
#include "platform/desktop/notifier.h"

namespace reelwatch::app {

/// The program's one window. Closing it asks the model to shut down, and it stays until that is done.
class mainWindow final : public QMainWindow {
public:
    explicit mainWindow(application& model);

    void bringToFront();

private:
    void buildContent();
    void buildMenus();
    void followModel();
    void followTheme();
    void showPage();
    void announce(const std::string& name);
    [[nodiscard]] platform::desktop::Notifier::Handlers notificationHandlers();

    void loadWindowState();
    void saveWindowState();
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    application& model_;
    translator translator_;
    platform::desktop::DarkMode systemTheme_;
    platform::desktop::Notifier notifier_;
    std::optional<bool> dark_;
    QWidget* content_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    std::map<pageKey, QWidget*> pages_;
    QTimer settled_;  ///< Runs while the window is being moved or resized.
    bool finished_ = false;
};

}  // namespace reelwatch::app
