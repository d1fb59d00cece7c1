#pragma once

#include <string_view>

namespace reelkeeper {

/// "major.minor.patch".
[[nodiscard]] std::string_view program_version();
/// The account that publishes the releases; empty if this build names none.
[[nodiscard]] std::string_view repository_owner();

}  // namespace reelkeeper
