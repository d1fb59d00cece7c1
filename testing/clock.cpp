#include "testing/clock.h"

namespace harness {

using platform::Duration;

struct TestClock::Hands {
    Hands(Mode mode, platform::Time wall) : running(mode == Mode::running), start_wall(wall) {}

    [[nodiscard]] Duration elapsed() const {
        return skipped.load() + (running ? Clock::system().now() - start : Duration::zero());
    }

    const bool running;
    const platform::Instant start = Clock::system().now();
    const platform::Time start_wall;
    std::atomic<Duration> skipped{};
};

TestClock::TestClock(Mode mode, platform::Time start) : TestClock(std::make_shared<Hands>(mode, start)) {}

TestClock::TestClock(const std::shared_ptr<Hands>& hands)
    : Clock({.now = [hands] { return hands->start + hands->elapsed(); },
             .wall = [hands] { return hands->start_wall + hands->elapsed(); }}),
      hands_(hands) {}

void TestClock::advance(Duration span) {
    Duration before = hands_->skipped;
    while (!hands_->skipped.compare_exchange_weak(before, before + span)) continue;
    ring_due();
}

bool TestClock::has_waiter(Duration at_least, Duration at_most) const {
    return has_alarm(now() + at_least, now() + at_most);
}

}  // namespace harness
