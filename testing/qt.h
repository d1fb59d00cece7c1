#pragma once

#include <QApplication>

#include "testing/support.h"

namespace harness {

/// A Qt application without a screen, for the length of one test.
class OffscreenApplication {
public:
    /// Like `eventually`, with the event loop running meanwhile.
    [[nodiscard]] static bool soon(const std::function<bool()>& condition) {
        return eventually([&] {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return condition();
        });
    }

private:
    ScopedVariable no_screen_{"QT_QPA_PLATFORM", "offscreen"};
    std::string name_ = "test";
    int count_ = 1;
    char* arguments_[2] = {name_.data(), nullptr};
    QApplication application_{count_, arguments_};
};

}  // namespace harness
