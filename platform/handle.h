#pragma once

#include <cstdint>
#include <utility>

#include "platform/error.h"

namespace platform {

/// Owns one of the system's handles: a file, a pipe's end, a process. No child process inherits it.
class Handle {
public:
    Handle() = default;
    explicit Handle(std::intptr_t value) : value_(value) {}
    Handle(Handle&& other) noexcept : value_(other.release()) {}
    Handle& operator=(Handle other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    ~Handle() { (void)close(); }

    explicit operator bool() const { return value_ != none; }
    [[nodiscard]] std::intptr_t value() const { return value_; }
    [[nodiscard]] std::intptr_t release() { return std::exchange(value_, none); }

    /// Closing again succeeds.
    Result<void> close();

private:
    static constexpr std::intptr_t none = -1;
    std::intptr_t value_ = none;
};

}  // namespace platform
