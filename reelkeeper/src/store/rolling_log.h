#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/path.h"
#include "platform/task.h"

namespace reelkeeper {

/// A file of lines, "stem.log", that moves into numbered backups when it is full. Any thread may write. No file stays
/// open between lines, so the user may move or delete them at any time.
class RollingLog {
public:
    struct Limits {
        bool enabled = true;
        std::uint64_t max_size_mib = 5;
        std::uint64_t backup_count = 4;
        bool operator==(const Limits&) const = default;
    };

    RollingLog(platform::Path folder, std::string stem, Limits limits, const platform::Clock& clock);

    /// Returns whether anything changed.
    bool configure(const Limits& limits);
    [[nodiscard]] bool enabled() const { return state_.lock()->limits.enabled; }

    /// Adds the line feed. A line that cannot be written is lost, and `last_error` tells why.
    void append(std::string line);
    /// The latest failure since the start, with its time. A rotation that fails costs no line: the file grows past its
    /// limit until the rotation passes.
    [[nodiscard]] std::optional<std::string> last_error() const { return state_.lock()->last_error; }

private:
    struct State {
        Limits limits;
        bool sweep_pending = true;
        std::optional<std::string> last_error;
    };

    [[nodiscard]] std::string backup_name(std::uint64_t number) const;
    platform::Result<void> write(State& state, std::string_view line) const;
    platform::Result<void> sweep(std::uint64_t backup_count) const;
    platform::Result<void> rotate(const platform::Path& current, std::uint64_t backup_count) const;
    /// Moves `newest` to backup 1, and the backups before the first gap one up; the oldest makes room if there is none.
    platform::Result<void> shift_into_backups(const platform::Path& newest, std::uint64_t backup_count) const;

    platform::Path folder_;
    std::string stem_;
    const platform::Clock& clock_;
    platform::Guarded<State> state_;
};

}  // namespace reelkeeper
