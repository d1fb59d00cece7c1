#pragma once

#include <cerrno>
#include <expected>

#include "platform/error.h"
#include "platform/handle.h"
#include "platform/path.h"

namespace platform::posix {

/// The error that `number`, by default the last call's, stands for.
[[nodiscard]] std::unexpected<Error> last_error(int number = errno);
[[nodiscard]] std::unexpected<Error> last_error(const char* operation, const Path& path, int number = errno);

[[nodiscard]] inline int descriptor(const Handle& handle) {
    return static_cast<int>(handle.value());
}

/// Repeats a system call that a signal interrupted.
template <class Call>
auto uninterrupted(Call call) {
    while (true) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

}  // namespace platform::posix
