#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/result.h"

namespace reelkeeper {

struct AppState;

/// Receives a command's result as JSON, or the text of its failure.
using Answer = std::move_only_function<void(Result<std::string>)>;

/// Runs a command of the front end on `arguments`, a JSON object or empty, and calls `answer` once. Returns false,
/// without an answer, if there is no such command. One that may wait for the network or a process answers from a
/// thread of its own, at the latest while `AppState` is destroyed; the others answer before this returns.
bool dispatch_command(AppState& app, std::string_view name, std::string arguments, Answer answer);

}  // namespace reelkeeper
