#pragma once

namespace reelkeeper {

/// Runs the program until it may end, and returns its exit code. A second launch only shows the first one's window.
[[nodiscard]] int run_app(int argc, char** argv);

}  // namespace reelkeeper
