#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/error.h"

namespace platform::desktop {

/// Desktop notifications under the application's name and icon. For the main thread, which it never blocks.
class Notifier {
public:
    struct Handlers {
        std::function<void()> clicked;
        std::function<void(const Error&)> failed;
    };

    explicit Notifier(Handlers handlers);
    ~Notifier();

    /// Whether this desktop has a way to deliver them.
    [[nodiscard]] bool supported() const;

    /// Both texts are shown as they are, never as markup.
    void show(const std::string& title, const std::string& body);

private:
    class Channel;
    std::unique_ptr<Channel> channel_;
};

}  // namespace platform::desktop
