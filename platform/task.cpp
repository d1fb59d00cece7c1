/*
 * Runs tasks on threads of their own, links stop requests and grants a lock in the order of
 * asking. A TaskGroup lists its running threads under a mutex; each that ends moves its handle to
 * a single slot and joins the one it displaced, so join waits for an empty list and then joins
 * that last handle. FairMutex keeps a queue of tickets, whose front holds the lock.
 */
#include "platform/task.h"

namespace platform {

TaskGroup::~TaskGroup() {
    request_stop();
    join();
}

Result<void> TaskGroup::spawn(Task task) {
    // The lock is held until the handle is in the list, so a task that ends at once waits in
    // retire and then finds its own handle there.
    std::unique_lock lock(mutex_);
    const auto self = running_.emplace(running_.end());
    auto started = start_thread<std::thread>([this, self, task = std::move(task)]() mutable {
        task(token());
        task = nullptr;  // What it captured is released before anybody is told that it is over.
        retire(self);
    });
    if (!started) {
        running_.erase(self);
        return std::unexpected(std::move(started).error());
    }
    *self = *std::move(started);
    return {};
}

// A thread cannot join itself, so each that ends joins the one that ended before it.
void TaskGroup::retire(std::list<std::thread>::iterator self) {
    std::unique_lock lock(mutex_);
    std::thread previous = std::exchange(last_retired_, std::move(*self));
    running_.erase(self);
    idle_.notify_all();
    lock.unlock();
    if (previous.joinable()) previous.join();
}

void TaskGroup::join() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_.empty(); });
    if (last_retired_.joinable()) last_retired_.join();
}

std::size_t TaskGroup::running() const {
    const std::lock_guard lock(mutex_);
    return running_.size();
}

StopScope::StopScope(std::initializer_list<std::stop_token> parents) {
    for (const std::stop_token& parent : parents) links_.emplace_back(parent, RequestStop{source_});
}

void wait_for_stop(std::stop_token stop) {
    Watch<bool> stopped;
    const std::stop_callback wake(stop, [&] { stopped.set(true); });
    stopped.wait({}, std::identity());
}

FairMutex::Lock FairMutex::acquire(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    queue_.push_back(ticket);
    turn_.wait(lock, stop, [&] { return queue_.front() == ticket; });
    if (!stop.stop_requested()) return {*this, std::adopt_lock};

    // The ticket may stand anywhere in the queue, even at the front, so the other waiters are
    // woken to look again.
    std::erase(queue_, ticket);
    turn_.notify_all();
    return {};
}

void FairMutex::unlock() {
    const std::lock_guard lock(mutex_);
    queue_.pop_front();
    turn_.notify_all();
}

std::size_t FairMutex::queued() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace platform
