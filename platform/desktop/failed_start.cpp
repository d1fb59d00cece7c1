#include "platform/desktop/failed_start.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <optional>

#include "platform/desktop/qt.h"
#include "platform/desktop/system.h"
#include "platform/environment.h"

namespace platform::desktop {
namespace {

/// Qt's platforms that draw nothing that a user could see.
bool is_invisible(std::string_view platform) {
    platform = platform.substr(0, platform.find(':'));  // What follows are its options.
    return platform == "offscreen" || platform == "minimal";
}

}  // namespace

void show_failed_start(std::string_view title, std::string_view text) {
    if (!system::has_display() || is_invisible(environment("QT_QPA_PLATFORM").value_or(""))) return;

    // A start may fail before the program has made its application, or after it has gone again.
    char name[] = "failed-start";
    char* arguments[] = {name, nullptr};
    int count = 1;
    std::optional<QApplication> toolkit;
    if (!QCoreApplication::instance()) {
        // The program ends as it would have without the box, never in an abort of Qt's.
        const std::string chosen = environment("QT_QPA_PLATFORM").value_or("");
        set_environment("QT_QPA_PLATFORM", chosen.empty() ? system::platforms_to_try() : chosen + ";offscreen");
        toolkit.emplace(count, arguments);
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        is_invisible(QGuiApplication::platformName().toStdString()))
        return;

    QMessageBox box(QMessageBox::Critical, to_qt(title), to_qt(text), QMessageBox::Ok);
    // A short text would make the box too narrow for its title, which names the program.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = box.fontMetrics().horizontalAdvance(to_qt(title)) * 2;
        grid->addItem(new QSpacerItem(width, 0), grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

}  // namespace platform::desktop
