#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

#include "platform/process.h"

// Each system's side of `Process`. Not for use outside this folder.

namespace platform::system {

struct PipeEnds {
    Handle reading;
    Handle writing;
};

[[nodiscard]] Result<PipeEnds> make_pipe();

/// The child's ends of its three pipes.
struct StandardStreams {
    const Handle& input;
    const Handle& output;
    const Handle& errors;
};

/// A running program. Its destructor kills it and waits for its end; the rest is as `Process` describes it.
class Child {
public:
    [[nodiscard]] static Result<std::unique_ptr<Child>> start(const Path& program, const Command& command,
                                                              const StandardStreams& streams);
    virtual ~Child() = default;

    /// Blocks until the child has ended or `stop` is stopped.
    [[nodiscard]] virtual Result<void> wait(std::stop_token stop) const = 0;
    [[nodiscard]] virtual std::optional<int> exit_code() const = 0;
    virtual Result<void> kill() = 0;
    [[nodiscard]] virtual std::int64_t id() const = 0;
};

}  // namespace platform::system
