#pragma once

#include <functional>
#include <memory>

namespace platform::desktop {

/// Follows the desktop's choice between light and dark. For the main thread.
class DarkMode {
public:
    /// `on_change` is also called if the first answer, which may take a moment, is dark.
    explicit DarkMode(std::function<void()> on_change);
    ~DarkMode();

    [[nodiscard]] bool is_dark() const { return dark_; }

private:
    class Listener;

    void report(bool dark) {
        if (dark == dark_) return;
        dark_ = dark;
        on_change_();
    }

    std::function<void()> on_change_;
    bool dark_ = false;
    std::unique_ptr<Listener> listener_;
};

}  // namespace platform::desktop
