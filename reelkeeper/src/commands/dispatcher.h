#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/result.h"

namespace reelkeeper {

struct AppState;

/// Receives a command's result as JSON, or the text of its failure.
using Answer = std::move_only_function<void(Result<std::string>)>;

enum class Runs {
    synchronously,  ///< Answers before `dispatch_command` returns; never waits for the network or a process.
    spawned,        ///< Answers from a thread of its own, at the latest while `AppState` is destroyed.
};

/// Nothing if there is no such command.
[[nodiscard]] std::optional<Runs> how_command_runs(std::string_view name);

/// Runs a command of the front end on `arguments`, a JSON object or empty, and calls `answer` once. Returns false,
/// without an answer, if there is no such command.
bool dispatch_command(AppState& app, std::string_view name, std::string arguments, Answer answer);

}  // namespace reelkeeper
