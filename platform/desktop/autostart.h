#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace platform::desktop {

/// Has this program started with `arguments` when the user signs in: a value of the Run key on Windows, an XDG
/// autostart entry on Linux. `name` is the entry's, and must be fit for a file name.
[[nodiscard]] Result<void> enable_autostart(const std::string& name, const std::vector<std::string>& arguments);

[[nodiscard]] Result<bool> has_autostart(const std::string& name);

/// Succeeds if there is no such entry.
[[nodiscard]] Result<void> disable_autostart(const std::string& name);

}  // namespace platform::desktop
