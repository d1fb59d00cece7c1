#pragma once

#include <memory>

#include "platform/clock.h"

namespace harness {

/// A clock that a test moves.
class TestClock final : public platform::Clock {
public:
    enum class Mode {
        frozen,   ///< Moves only when told to.
        running,  ///< Also follows the real time, for tests in which loops tick and FFmpeg records.
    };

    explicit TestClock(Mode mode = Mode::frozen, platform::Time start = platform::Clock::system().wall());

    /// Jumps ahead, and ends the waits that are then due.
    void advance(platform::Duration span);

    /// Whether something waits for a moment from `at_least` to `at_most` ahead. Wait for this before jumping over it.
    [[nodiscard]] bool has_waiter(platform::Duration at_least = {},
                                  platform::Duration at_most = std::chrono::hours(24 * 365)) const;

private:
    struct Hands;
    explicit TestClock(const std::shared_ptr<Hands>& hands);
    std::shared_ptr<Hands> hands_;
};

}  // namespace harness
