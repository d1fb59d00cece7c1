#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/file.h"

class QLocalServer;

namespace platform::desktop {

/// Makes a process the only one of its program for this user, for as long as it lives. The system frees the claim of a
/// process that is killed. Needs the Qt application to exist.
class SingleInstance {
public:
    /// Claims `program`; a later start then has `on_second_start` called in our event loop. If another process has the
    /// claim, that one is told instead and the result is empty.
    [[nodiscard]] static Result<std::optional<SingleInstance>> claim(const std::string& program,
                                                                     std::function<void()> on_second_start);

    SingleInstance(SingleInstance&&) noexcept;
    SingleInstance& operator=(SingleInstance&&) noexcept;
    ~SingleInstance();

private:
    SingleInstance(File lock, const std::string& address, std::function<void()> on_second_start);

    File lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace platform::desktop
