#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/error.h"

namespace platform {

/// Runs `body` on a thread of its own, or says why the system has no thread to spare. On failure `body` is released
/// unrun.
template <class Thread = std::jthread, class Body>
[[nodiscard]] Result<Thread> start_thread(Body&& body) {
    try {
        return Thread(std::forward<Body>(body));
    } catch (const std::system_error& error) {
        return failure(ErrorKind::other, "the system could not start another thread: " + error.code().message());
    }
}

/// Owns any number of tasks, each on a thread of its own. Its destructor stops and joins them, so declare it after
/// everything that they use.
class TaskGroup {
public:
    using Task = std::move_only_function<void(std::stop_token)>;

    TaskGroup() = default;
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup();

    /// Callable from any thread, a task's included. After `request_stop` a new task runs with a stopped token. When the
    /// system has no thread to spare, the task is dropped unrun, and what it captured is released before this returns.
    [[nodiscard]] Result<void> spawn(Task task);
    void request_stop() { stop_.request_stop(); }
    /// Waits until no task is left, counting those that start meanwhile. A task must not call it.
    void join();

    [[nodiscard]] std::stop_token token() const { return stop_.get_token(); }
    [[nodiscard]] std::size_t running() const;

private:
    void retire(std::list<std::thread>::iterator self);

    std::stop_source stop_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::list<std::thread> running_;
    std::thread last_retired_;
};

/// A stop callback that passes the stop on.
struct RequestStop {
    std::stop_source source;
    void operator()() const { std::stop_source(source).request_stop(); }
};

/// A stop source that also stops when any of its parents does.
class StopScope {
public:
    explicit StopScope(std::initializer_list<std::stop_token> parents);

    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }
    void request_stop() { source_.request_stop(); }

private:
    std::stop_source source_;
    std::list<std::stop_callback<RequestStop>> links_;
};

/// Blocks until `stop` is stopped.
void wait_for_stop(std::stop_token stop);

/// A lock granted in the order of asking, made to be held across waits. Any thread may release it.
class FairMutex {
public:
    using Lock = std::unique_lock<FairMutex>;

    /// Queues for the lock. The result owns nothing if `stop` came first.
    [[nodiscard]] Lock acquire(std::stop_token stop);
    void lock() { acquire({}).release(); }
    void unlock();

    /// How many hold the lock or wait for it.
    [[nodiscard]] std::size_t queued() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any turn_;
    std::uint64_t next_ticket_ = 0;
    std::deque<std::uint64_t> queue_;  // The first holds the lock.
};

/// A value that can only be reached through its lock: `rooms.lock()->push_back(room);`
template <class T>
class Guarded {
public:
    /// The value, locked for as long as this lives.
    template <class Value>
    class Access {
    public:
        Access(std::mutex& mutex, Value& value) : lock_(mutex), value_(&value) {}
        Value& operator*() const { return *value_; }
        Value* operator->() const { return value_; }
        /// Lets go early; the value is then out of reach.
        void unlock() {
            value_ = nullptr;
            lock_.unlock();
        }

    private:
        std::unique_lock<std::mutex> lock_;
        Value* value_;
    };
    using Locked = Access<T>;

    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    [[nodiscard]] Access<T> lock() { return {mutex_, value_}; }
    [[nodiscard]] Access<const T> lock() const { return {mutex_, value_}; }

private:
    mutable std::mutex mutex_;
    T value_{};
};

/// A value whose changes can be waited for.
template <class T>
class Watch {
public:
    Watch() = default;
    explicit Watch(T value) : value_(std::move(value)) {}

    [[nodiscard]] T get() const {
        const std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value) {
        update([&](T& held) { held = std::move(value); });
    }

    /// Runs `change` on the value under the lock, and returns what it returns.
    template <class Change>
    auto update(Change&& change) {
        const std::lock_guard lock(mutex_);
        changed_.notify_all();
        return std::forward<Change>(change)(value_);
    }

    /// The value, once `ready` holds for it. Nothing if `stop` came first.
    template <class Ready>
    std::optional<T> wait(std::stop_token stop, Ready ready) const {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop, [&] { return ready(value_); })) return std::nullopt;
        return value_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    T value_{};
};

/// Runs a function when it goes out of scope.
template <class Function>
class OnExit {
public:
    explicit OnExit(Function function) : function_(std::move(function)) {}
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    ~OnExit() { function_(); }

private:
    Function function_;
};

}  // namespace platform
