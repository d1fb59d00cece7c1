#pragma once

#include <string>

#include "platform/path.h"

// What the portable files of this folder need from each system's side. Not for use outside it.

namespace platform::desktop::system {

/// Whether a desktop is there to show a window: always on Windows, on Linux while an X11 or Wayland display is set.
[[nodiscard]] bool has_display();

/// Qt's platforms to try in turn, for a window that must not bring the program down where the display is set but
/// cannot be reached; the last draws nowhere.
[[nodiscard]] std::string platforms_to_try();

/// Passes on our right to come to the front, which a program that the user just started has.
void let_others_take_focus();

/// Asks the file manager to show `path` selected. False if there is none that can.
[[nodiscard]] bool select_in_folder(const Path& path);

}  // namespace platform::desktop::system
