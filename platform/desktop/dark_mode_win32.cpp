/*
 * Reads the theme setting for applications once at construction, and again whenever Windows
 * announces a changed setting. That message covers many settings, so `report` drops the answers
 * that bring no change.
 */
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "platform/calls_win32.h"
#include "platform/desktop/dark_mode.h"

namespace platform::desktop {
namespace {

bool apps_are_dark() {
    return win32::user_setting_number(LR"(Software\Microsoft\Windows\CurrentVersion\Themes\Personalize)",
                                      L"AppsUseLightTheme") == 0u;
}

}  // namespace

class DarkMode::Listener : public QAbstractNativeEventFilter {
public:
    // The application object must exist by now. The base class removes the filter when the
    // listener is destroyed.
    explicit Listener(DarkMode& owner) : owner_(owner) { QCoreApplication::instance()->installNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        if (static_cast<const MSG*>(message)->message == WM_SETTINGCHANGE) owner_.report(apps_are_dark());
        // False lets the message travel on to Qt and the other filters.
        return false;
    }

private:
    DarkMode& owner_;
};

DarkMode::DarkMode(std::function<void()> on_change)
    : on_change_(std::move(on_change)), dark_(apps_are_dark()), listener_(std::make_unique<Listener>(*this)) {}

DarkMode::~DarkMode() = default;

}  // namespace platform::desktop
