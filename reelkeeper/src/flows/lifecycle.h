#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stop_token>

#include "platform/task.h"
#include "store/records.h"
#include "store/result.h"
#include "store/settings.h"

namespace reelkeeper {

inline constexpr std::string_view refused_while_exiting = "程序正在退出，请等待录制收尾";

struct LifecycleStatus {
    bool exiting = false;
    std::uint64_t revision = 0;
    OptionalText message;
};

void to_json(nlohmann::ordered_json& json, const LifecycleStatus& status);

/// A share in one operation that is in flight. Quitting waits until the last share of every operation is gone.
using OperationGuard = std::shared_ptr<const void>;

/// Whether the program is exiting, and what it must still wait for. Any thread may call; the lock is a leaf.
class LifecycleState {
public:
    /// Set just before the exit flow asks the shell to exit. Until then the shell must turn an exit into
    /// `request_quit`.
    std::atomic<bool> exit_allowed = false;
    /// A copy of the setting, for the shell.
    std::atomic<CloseBehavior> close_behavior = CloseBehavior::exit;

    /// The gate for all work that changes something. Once `begin_exit` has returned it lets nothing through.
    [[nodiscard]] Result<OperationGuard> begin_operation();
    /// False if the program is exiting already.
    bool begin_exit();
    /// False if `stop` came first.
    [[nodiscard]] bool wait_until_idle(std::stop_token stop) const;

    void set_lifecycle_message(std::string text, bool clear_exiting);
    /// Keeps a failure for the exit flow to report, if one is running.
    void record_exit_detail(std::string text);
    [[nodiscard]] OptionalText exit_detail() const { return state_.get().exit_detail; }

    [[nodiscard]] LifecycleStatus lifecycle_snapshot() const { return state_.get().status; }
    [[nodiscard]] bool is_exiting() const { return lifecycle_snapshot().exiting; }

private:
    struct State {
        LifecycleStatus status;
        OptionalText exit_detail;
        std::uint64_t in_flight = 0;
    };

    void end_operation();

    platform::Watch<State> state_;
};

}  // namespace reelkeeper
