/*
 * Provides the environment layer on Windows, converting between the system's UTF-16 and the UTF-8
 * used elsewhere. Folders come from environment variables, arguments from the wide command line
 * and proxy settings from the registry. Console output is the delicate part: it may attach the
 * parent's console for one write, and so changes handles that the whole process shares.
 */
#include "platform/calls_win32.h"

#include <shellapi.h>

#include <cstdlib>
#include <mutex>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/proxy.h"
#include "platform/system.h"
#include "platform/task.h"
#include "platform/text.h"

namespace platform {
namespace {

using win32::filled_text;
using win32::from_wide;
using win32::to_wide;

// Refuses only an unset or empty variable; a relative path passes.
Result<Path> folder_variable(const std::string& name) {
    Path folder = environment(name).value_or("");
    if (folder.empty()) return failure(ErrorKind::not_found, name + " is not set");
    return folder;
}

void write_stream(DWORD which, std::string_view text) {
    // Shared by both streams, because the attached console and the standard handles belong to the
    // whole process.
    static std::mutex console_mutex;
    const std::lock_guard lock(console_mutex);

    // A windowed program starts without a console, unless its streams were redirected. It only borrows its parent's,
    // because closing a console ends every process that is attached to it.
    bool borrowed = false;
    // A missing or dead handle has an unknown type. A stream redirected to a file or pipe has a
    // known one, and is used without attaching anything.
    if (::GetFileType(::GetStdHandle(which)) == FILE_TYPE_UNKNOWN) {
        ::SetStdHandle(which, nullptr);
        borrowed = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    }
    // Declared after `lock`, so the console is given back before another thread may write.
    const OnExit give_back([&] {
        if (!borrowed) return;
        ::FreeConsole();
        // Handles that came with the console are dead once it is freed. Clearing them lets the
        // next write start afresh, while redirected ones still have a known type and stay.
        for (const DWORD each : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            if (::GetFileType(::GetStdHandle(each)) == FILE_TYPE_UNKNOWN) ::SetStdHandle(each, nullptr);
        }
    });

    const HANDLE stream = ::GetStdHandle(which);
    DWORD ignored = 0;
    // Succeeds for a console only, which takes UTF-16; a file or pipe gets the UTF-8 bytes
    // unchanged.
    if (::GetConsoleMode(stream, &ignored)) {
        const std::wstring wide = to_wide(text);
        ::WriteConsoleW(stream, wide.data(), win32::portion(wide.size()), &ignored, nullptr);
    } else {
        ::WriteFile(stream, text.data(), win32::portion(text.size()), &ignored, nullptr);
    }
}

// Leaves out batch files such as ".bat" and ".cmd", which run through a shell.
bool is_program_extension(std::string_view extension) {
    return equal_ignoring_ascii_case(extension, ".exe") || equal_ignoring_ascii_case(extension, ".com");
}

}  // namespace

std::optional<std::string> environment(std::string_view name) {
    const std::wstring wide_name = to_wide(name);
    const auto value = filled_text(
        [&](wchar_t* text, DWORD size) { return ::GetEnvironmentVariableW(wide_name.c_str(), text, size); });
    return value ? std::optional(from_wide(*value)) : std::nullopt;
}

void set_environment(std::string_view name, const std::optional<std::string>& value) {
    const std::wstring wide_name = to_wide(name);
    // For an empty value, the first call below removes the variable and the second sets it again
    // as empty. For no value, the first removes it as well and the null in the second keeps it
    // removed.
    const std::wstring wide_value = to_wide(value.value_or(""));
    // The C library keeps a copy, which Qt reads. It comes first because it cannot hold an empty value.
    ::_wputenv_s(wide_name.c_str(), wide_value.c_str());
    ::SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
}

// Ignores `argv`, which may be in a code page that cannot hold every character, and splits the
// wide command line again. Index 0 is the program's name.
std::vector<std::string> program_arguments(int, char**) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int at = 1; at < count; ++at) arguments.push_back(from_wide(words[at]));
    ::LocalFree(words);
    return arguments;
}

Result<Path> program_path() {
    const auto path = filled_text([](wchar_t* text, DWORD size) { return ::GetModuleFileNameW(nullptr, text, size); });
    if (!path) return win32::last_error();
    return Path(from_wide(*path));
}

std::optional<std::string> user_name() {
    return environment("USERNAME");
}

bool is_superuser() {
    return false;
}

Result<Path> home_folder() {
    return folder_variable("USERPROFILE");
}

Result<Path> config_folder() {
    return folder_variable("APPDATA");
}

Path temp_folder() {
    const auto path = filled_text([](wchar_t* text, DWORD size) { return ::GetTempPathW(size, text); });
    // If the system names no folder, the working folder serves instead.
    return Path(from_wide(path.value_or(L"."))).normal();
}

void write_standard_output(std::string_view text) {
    write_stream(STD_OUTPUT_HANDLE, text);
}

void write_standard_error(std::string_view text) {
    write_stream(STD_ERROR_HANDLE, text);
}

std::optional<Path> system::as_executable(const Path& candidate) {
    // A name that already ends in ".exe" or ".com" is tried as it is first; any other goes on to
    // the list, so "python3.11" can still become "python3.11.exe".
    if (is_program_extension(candidate.extension()) && is_file(candidate)) return candidate;
    const std::string extensions = ascii_lower(environment("PATHEXT").value_or(".com;.exe"));
    for (const std::string_view extension : split(extensions, list_separator)) {
        const Path program = candidate.text() + std::string(extension);
        // The list may name more than can be run directly. With ".COM;.EXE;.BAT", the candidate
        // "tool" is tried as "tool.com" and "tool.exe", and ".bat" is passed over. The order of
        // the list decides which is found first.
        if (is_program_extension(extension) && is_file(program)) return program;
    }
    return std::nullopt;
}

std::string system::desktop_proxy(const Url& url) {
    constexpr wchar_t key[] = LR"(Software\Microsoft\Windows\CurrentVersion\Internet Settings)";
    // The server's address can remain in the registry while the proxy is switched off, so this
    // switch is read first; a missing value counts as off.
    if (win32::user_setting_number(key, L"ProxyEnable").value_or(0) == 0) return {};
    return internet_settings_proxy(url, win32::user_setting_text(key, L"ProxyServer").value_or(""),
                                   win32::user_setting_text(key, L"ProxyOverride").value_or(""));
}

}  // namespace platform
