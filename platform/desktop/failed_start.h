#pragma once

#include <string_view>

namespace platform::desktop {

/// Shows why the program could not start in a modal box titled `title`, and returns once the user has closed it. A
/// program started from the desktop has no standard error to read. Where there is no desktop to show the box (on Linux
/// no X11 or Wayland display; anywhere, Qt's offscreen or minimal platform) it returns at once.
void show_failed_start(std::string_view title, std::string_view text);

}  // namespace platform::desktop
