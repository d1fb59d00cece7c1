#pragma once

#include "platform/path.h"

// What the portable files of this folder need from each system's side. Not for use outside it.

namespace platform::desktop::system {

/// Passes on our right to come to the front, which a program that the user just started has.
void let_others_take_focus();

/// Asks the file manager to show `path` selected. False if there is none that can.
[[nodiscard]] bool select_in_folder(const Path& path);

}  // namespace platform::desktop::system
