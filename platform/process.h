#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/handle.h"
#include "platform/io.h"
#include "platform/path.h"

namespace platform {

struct Command {
    Path program;                                      ///< Resolved by `find_executable`.
    std::vector<std::string> arguments{};              ///< They reach the child as they are: no shell reads them.
    std::map<std::string, std::string> environment{};  ///< Set for the child, on top of our own.
};

/// Our end of one of a child's standard streams, for one thread at a time. A blocked call returns when the child ends.
class Pipe final : public Reader {
public:
    Pipe() = default;
    explicit Pipe(Handle handle) : handle_(std::move(handle)) {}

    [[nodiscard]] Result<std::size_t> read(std::span<char> buffer) override;
    /// Writes all of `bytes`; `broken_pipe` once the child has stopped reading.
    [[nodiscard]] Result<void> write(std::string_view bytes);
    void close() { (void)handle_.close(); }

private:
    Handle handle_;
};

/// A child process without a console window. It inherits none of our files, and outlives neither this object nor us.
///
/// A child that fills a pipe blocks, so read `output()` and `errors()` on threads of their own. `wait`, `exit_code`
/// and `kill` may be called from several threads at once.
class Process {
public:
    /// The exit code of a child that we killed.
    static constexpr int killed = 1;

    /// Fails with `not_found` if there is no such program, `too_large` if the command line passes the system's limit.
    /// A stop of `kill_on` kills the child.
    [[nodiscard]] static Result<Process> start(const Command& command, std::stop_token kill_on = {});

    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    ~Process();

    [[nodiscard]] Pipe& input();
    [[nodiscard]] Pipe& output();
    [[nodiscard]] Pipe& errors();

    /// Waits for the end and returns the exit code. A stop ends only the wait, with `cancelled`.
    [[nodiscard]] Result<int> wait(std::stop_token stop = {});
    /// The exit code, if the child has ended.
    [[nodiscard]] std::optional<int> exit_code();
    /// Ends the child at once. Succeeds if it has ended already.
    Result<void> kill();

    [[nodiscard]] std::int64_t id() const;

private:
    struct State;
    explicit Process(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

struct Finished {
    int exit_code = 0;
    std::string output;
    std::string errors;
};

/// Runs a command to its end with an empty standard input, keeping the last `limit` bytes of each stream. A stop kills
/// the child and gives `cancelled`.
[[nodiscard]] Result<Finished> run(const Command& command, std::stop_token stop = {},
                                   std::size_t limit = 16 * 1024 * 1024);

/// The one line from which a Windows program recovers exactly these words.
[[nodiscard]] std::string windows_command_line(const Path& program, const std::vector<std::string>& arguments);

}  // namespace platform
