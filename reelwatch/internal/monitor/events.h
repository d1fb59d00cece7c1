#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "monitor/snapshot.h"

namespace reelwatch::monitor {

/// Events on their way to the app. Each is received once.
class EventQueue {
public:
    /// Never waits: if the app has fallen far behind, the event is dropped.
    void Offer(Event event) {
        const std::lock_guard lock(mutex_);
        if (events_.size() < capacity) events_.push_back(std::move(event));
        arrived_.notify_one();
    }

    /// The oldest event, waiting for one if need be. Nothing if there is none and `stop` has stopped.
    [[nodiscard]] std::optional<Event> Receive(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait(lock, stop, [&] { return !events_.empty(); })) return std::nullopt;
        Event event = std::move(events_.front());
        events_.pop_front();
        return event;
    }

private:
    static constexpr std::size_t capacity = 64;

    std::mutex mutex_;
    std::condition_variable_any arrived_;
    std::deque<Event> events_;
};

}  // namespace reelwatch::monitor
