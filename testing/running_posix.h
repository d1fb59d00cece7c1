#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/task.h"
#include "platform/time.h"

namespace harness {

/// What a process uses, without its children.
struct Usage {
    int threads = 0;
    int descriptors = 0;
    std::int64_t memory = 0;  ///< In bytes; pages that it shares count in proportion.
    std::int64_t heap = 0;    ///< The part of that which no file backs, so what a leak raises.
    platform::Duration cpu{};
};

[[nodiscard]] Usage usage_of(std::int64_t process_id);
[[nodiscard]] std::vector<std::int64_t> children_of(std::int64_t process_id);

/// The variables that have a program's system refuse it one thread, as a system with none to spare would: the `nth`
/// that is created by the thread which started a child with the argument `word`, counted from then.
[[nodiscard]] std::map<std::string, std::string> refusing_a_thread(std::string_view word, int nth);

/// One of the built programs, without a screen, watched from outside. Its destruction is a SIGKILL.
class RunningProgram {
public:
    explicit RunningProgram(platform::Command command);
    ~RunningProgram() { (void)process_.kill(); }

    [[nodiscard]] std::int64_t id() const { return process_.id(); }
    [[nodiscard]] bool alive() { return !process_.exit_code(); }
    /// Nothing while it runs.
    [[nodiscard]] std::optional<int> exit_code() { return process_.exit_code(); }
    /// Sends SIGTERM, as the system does when the user logs out.
    void ask_to_quit() const;
    /// Sends SIGTERM, and returns the exit code.
    int quit();
    /// The end of its standard error so far.
    [[nodiscard]] std::string errors() const { return *errors_.lock(); }

private:
    platform::Process process_;
    platform::Guarded<std::string> errors_;
    platform::TaskGroup readers_;
};

}  // namespace harness
