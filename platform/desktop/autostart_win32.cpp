/*
 * Stores the autostart entry as a text value under the current user's Run key, with `name` as the
 * value's name and the quoted command line as its data. Enabling it again overwrites the old
 * command.
 */
#include "platform/calls_win32.h"
#include "platform/desktop/autostart.h"
#include "platform/environment.h"
#include "platform/process.h"

namespace platform::desktop {
namespace {

constexpr wchar_t run_key[] = LR"(Software\Microsoft\Windows\CurrentVersion\Run)";

}  // namespace

Result<void> enable_autostart(const std::string& name, const std::vector<std::string>& arguments) {
    TRY_ASSIGN(const Path program, program_path());
    const std::wstring command = win32::to_wide(windows_command_line(program, arguments));
    // The size is in bytes and includes the terminating null: a command of 10 characters takes (10
    // + 1) * 2 = 22.
    const LSTATUS outcome =
        ::RegSetKeyValueW(HKEY_CURRENT_USER, run_key, win32::to_wide(name).c_str(), REG_SZ, command.c_str(),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    // Registry functions return their error code rather than setting the thread's last error, so
    // it is passed on by hand.
    if (outcome != ERROR_SUCCESS) return win32::last_error(outcome);
    return {};
}

Result<bool> has_autostart(const std::string& name) {
    return win32::user_setting_text(run_key, win32::to_wide(name).c_str()).has_value();
}

Result<void> disable_autostart(const std::string& name) {
    const LSTATUS outcome = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, win32::to_wide(name).c_str());
    if (outcome != ERROR_SUCCESS && outcome != ERROR_FILE_NOT_FOUND) return win32::last_error(outcome);
    return {};
}

}  // namespace platform::desktop
