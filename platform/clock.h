#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/error.h"
#include "platform/task.h"
#include "platform/time.h"

namespace platform {

/// Tells the time and ends waits. Code that waits is given a clock, so that a test can move it.
class Clock {
public:
    /// The real time.
    [[nodiscard]] static Clock& system();

    [[nodiscard]] Instant now() const { return source_.now(); }
    [[nodiscard]] Time wall() const { return source_.wall(); }

    /// True when the time has come, false if `stop` came first.
    bool sleep_until(Instant instant, std::stop_token stop);
    bool sleep_for(Duration span, std::stop_token stop) { return sleep_until(now() + span, std::move(stop)); }

protected:
    struct Source {
        std::function<Instant()> now;
        std::function<Time()> wall;
    };

    explicit Clock(Source source);
    ~Clock() = default;

    /// Ends the waits that are due. A clock that jumps calls this afterwards.
    void ring_due();
    /// Whether some wait ends in the span from `earliest` to `latest`.
    [[nodiscard]] bool has_alarm(Instant earliest, Instant latest) const;

private:
    friend class Deadline;
    struct Alarm {
        std::stop_source source;
        std::atomic<bool> rang = false;
        void ring();
    };

    void set(Instant instant, std::shared_ptr<Alarm> alarm);
    void clear(Instant instant, const Alarm* alarm);
    void keep_time(std::stop_token stop);

    Source source_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool plan_changed_ = false;
    std::multimap<Instant, std::shared_ptr<Alarm>> alarms_;
    std::jthread keeper_;
};

/// Puts a time limit on any wait: a token that stops when the time is up, or when `parent` stops.
///
///     const Deadline limit(clock, 10s, stop);
///     if (!process.wait(limit.token()) && limit.expired()) process.kill();
class Deadline {
public:
    Deadline(Clock& clock, Instant instant, std::stop_token parent = {});
    Deadline(Clock& clock, Duration span, std::stop_token parent = {})
        : Deadline(clock, clock.now() + span, std::move(parent)) {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline();

    [[nodiscard]] std::stop_token token() const { return alarm_->source.get_token(); }
    /// Whether the time ran out before `parent` stopped.
    [[nodiscard]] bool expired() const { return alarm_->rang; }
    /// `error`, except that a cancellation that this limit caused becomes `timed_out`.
    [[nodiscard]] Error explain(Error error) const;

private:
    Clock& clock_;
    Instant instant_;
    std::shared_ptr<Clock::Alarm> alarm_;
    std::stop_callback<RequestStop> follow_parent_;
};

}  // namespace platform
