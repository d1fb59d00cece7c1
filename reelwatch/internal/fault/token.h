#pragma once

#include <stop_token>

#include "fault/error.h"
#include "platform/clock.h"

namespace reelwatch::fault {

/// A stop token that can tell why it stopped. Pass a `std::stop_token`, or a `Deadline` that outlives the call.
class Token {
public:
    Token() = default;
    Token(std::stop_token stop) : stop_(std::move(stop)) {}
    Token(const platform::Deadline& deadline) : stop_(deadline.token()), deadline_(&deadline) {}

    [[nodiscard]] const std::stop_token& Stop() const { return stop_; }
    [[nodiscard]] bool Done() const { return stop_.stop_requested(); }

    /// Fails once it is done, as `cancelled` or as `timed_out`.
    [[nodiscard]] Result<void> Check() const {
        if (!Done()) return {};
        return std::unexpected(Explain(platform::cancellation().error()));
    }
    [[nodiscard]] MaybeError Err() const { return ErrorOf(Check()); }

    /// `error`, except that a cancellation by the deadline becomes `timed_out`.
    [[nodiscard]] platform::Error Explain(platform::Error error) const {
        return deadline_ ? deadline_->explain(std::move(error)) : error;
    }

private:
    std::stop_token stop_;
    const platform::Deadline* deadline_ = nullptr;
};

}  // namespace reelwatch::fault
