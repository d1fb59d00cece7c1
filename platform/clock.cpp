/*
 * Keeps alarms sorted by instant and has one thread ring them when they fall due. A `Deadline`
 * registers an alarm, whose stop source also follows a parent token, and removes it when
 * destroyed. Sleeping is waiting on such a deadline. Alarms are rung outside the mutex, because
 * ringing runs the callbacks of others.
 */
#include "platform/clock.h"

#include <algorithm>
#include <vector>

namespace platform {

Clock& Clock::system() {
    static Clock clock({.now = [] { return Instant(std::chrono::steady_clock::now()); },
                        .wall = [] { return Time(std::chrono::system_clock::now()); }});
    return clock;
}

Clock::Clock(Source source)
    : source_(std::move(source)), keeper_([this](std::stop_token stop) { keep_time(std::move(stop)); }) {}

bool Clock::sleep_until(Instant instant, std::stop_token stop) {
    const Deadline deadline(*this, instant, std::move(stop));
    wait_for_stop(deadline.token());
    // True if the instant was reached, false if `stop` came first.
    return deadline.expired();
}

void Clock::ring_due() {
    std::vector<std::shared_ptr<Alarm>> due;
    {
        const std::lock_guard lock(mutex_);
        // `upper_bound` includes alarms set for exactly this instant.
        const auto end = alarms_.upper_bound(now());
        for (auto entry = alarms_.begin(); entry != end; ++entry) due.push_back(std::move(entry->second));
        alarms_.erase(alarms_.begin(), end);
        plan_changed_ = true;
    }
    changed_.notify_all();
    // A stop runs its callbacks, and those take locks of their own.
    for (const auto& alarm : due) alarm->ring();
}

bool Clock::has_alarm(Instant earliest, Instant latest) const {
    const std::lock_guard lock(mutex_);
    const auto first = alarms_.lower_bound(earliest);
    return first != alarms_.end() && first->first <= latest;
}

void Clock::Alarm::ring() {
    // A source that the parent has already stopped keeps `rang` false, so that a cancellation is
    // not taken for a timeout.
    if (source.stop_requested()) return;
    rang = true;
    source.request_stop();
}

void Clock::set(Instant instant, std::shared_ptr<Alarm> alarm) {
    std::unique_lock lock(mutex_);
    if (instant <= now()) {
        lock.unlock();
        alarm->ring();
    } else if (const auto entry = alarms_.emplace(instant, std::move(alarm)); entry == alarms_.begin()) {
        plan_changed_ = true;
        changed_.notify_all();
    }
}

void Clock::clear(Instant instant, const Alarm* alarm) {
    const std::lock_guard lock(mutex_);
    const auto [begin, end] = alarms_.equal_range(instant);
    // Several alarms can share an instant, so the pointer picks the right one. One that has
    // already rung is simply not found.
    const auto entry = std::find_if(begin, end, [&](const auto& held) { return held.second.get() == alarm; });
    if (entry != end) alarms_.erase(entry);
}

void Clock::keep_time(std::stop_token stop) {
    constexpr Duration longest_nap = std::chrono::hours(1);
    while (!stop.stop_requested()) {
        ring_due();
        std::unique_lock lock(mutex_);
        // Resetting this under the lock loses no alarm, since the nap is worked out from the
        // current alarms before the lock is let go.
        plan_changed_ = false;
        const Duration nap = alarms_.empty() ? longest_nap : std::min(longest_nap, alarms_.begin()->first - now());
        changed_.wait_for(lock, stop, nap, [this] { return plan_changed_; });
    }
}

Deadline::Deadline(Clock& clock, Instant instant, std::stop_token parent)
    : clock_(clock),
      instant_(instant),
      alarm_(std::make_shared<Clock::Alarm>()),
      follow_parent_(std::move(parent), RequestStop{alarm_->source}) {
    clock_.set(instant_, alarm_);
}

Deadline::~Deadline() {
    clock_.clear(instant_, alarm_.get());
}

Error Deadline::explain(Error error) const {
    // Only a cancellation that this deadline's own alarm caused becomes a timeout; one from the
    // parent stays a cancellation.
    if (error.kind == ErrorKind::cancelled && expired()) return {ErrorKind::timed_out, "the operation timed out"};
    return error;
}

}  // namespace platform
