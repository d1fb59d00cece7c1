#pragma once

#include <string_view>

#include "platform/error.h"
#include "platform/path.h"

// Hands things to the user's own programs. No shell is involved. For the main thread.

namespace platform::desktop {

/// Opens an http or https address in the browser, and refuses every other kind.
[[nodiscard]] Result<void> open_url(std::string_view url);

/// Opens a file in its usual program, or a folder in the file manager.
[[nodiscard]] Result<void> open_path(const Path& path);

/// Shows a file selected in its folder, or at least that folder.
[[nodiscard]] Result<void> reveal_path(const Path& path);

}  // namespace platform::desktop
