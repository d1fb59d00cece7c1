/*
 * Answers the same questions on Windows through the shell and window calls of the system, without
 * any state of its own.
 */
#include "platform/calls_win32.h"

#include <shlobj.h>

#include "platform/desktop/system.h"

namespace platform::desktop::system {

bool has_display() {
    return true;
}

std::string platforms_to_try() {
    return "windows;offscreen";
}

void let_others_take_focus() {
    ::AllowSetForegroundWindow(ASFW_ANY);
}

bool select_in_folder(const Path& path) {
    const PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(win32::to_wide(path.text()).c_str());
    // With a count of 0, the shell opens the parent folder and selects `item` itself. A null
    // `item` skips the call and gives false.
    const bool shown = item && SUCCEEDED(::SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
    ::ILFree(item);
    return shown;
}

}  // namespace platform::desktop::system
