/*
 * Joins the Windows API to the platform layer. Error codes become an `Error` with a kind and the
 * system's message, text crosses between UTF-8 and UTF-16, and paths take the form that the file
 * functions accept. The error and registry functions depend on the conversions, since Windows
 * hands them wide text.
 */
#include "platform/calls_win32.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace platform {
namespace {

ErrorKind kind_of(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ErrorKind::not_found;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return ErrorKind::exists;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return ErrorKind::denied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW lacks.
        case ERROR_FILE_TOO_LARGE: return ErrorKind::no_space;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_FILENAME_EXCED_RANGE: return ErrorKind::invalid;
        case ERROR_SEM_TIMEOUT: return ErrorKind::timed_out;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED: return ErrorKind::broken_pipe;
        default: return ErrorKind::other;
    }
}

std::string message_of(DWORD code) {
    std::array<wchar_t, 1024> text;
    // Nothing is passed for placeholders such as %1, so they must be left in the text as they are.
    // The message ends in a line break, which `trim` removes below.
    const DWORD size = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text.data(), static_cast<DWORD>(text.size()), nullptr);
    if (size == 0) return "system error " + std::to_string(code);
    return std::string(trim(win32::from_wide({text.data(), size})));
}

}  // namespace

std::unexpected<Error> win32::last_error(DWORD code) {
    return failure(kind_of(code), message_of(code));
}

std::unexpected<Error> win32::last_error(const char* operation, const Path& path, DWORD code) {
    return std::unexpected(Error{kind_of(code), message_of(code), operation, path.text()});
}

std::wstring win32::to_wide(std::string_view text, unsigned code_page) {
    const int size = static_cast<int>(text.size());
    // The first call measures and the second converts. Because the length is passed explicitly,
    // NULs inside the text survive and no terminator is added.
    std::wstring wide(::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0), L'\0');
    ::MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string win32::from_wide(std::wstring_view text) {
    const int size = static_cast<int>(text.size());
    std::string narrow(::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), static_cast<int>(narrow.size()), nullptr,
                          nullptr);
    return narrow;
}

std::wstring win32::native(const Path& path) {
    // A path with a NUL in it would name another file, so it becomes one that names none.
    if (path.text().contains('\0')) return {};
    std::wstring wide = to_wide(path.text());
    // Windows does not translate slashes in the `\\?\` form, so they must be backslashes before a
    // prefix is added.
    std::ranges::replace(wide, L'/', L'\\');
    if (wide.starts_with(LR"(\\?\)") || wide.starts_with(LR"(\\.\)")) return wide;

    // MAX_PATH is 260, so a full path of up to 247 characters stays plain and one of 248 gets the
    // prefix.
    constexpr std::size_t longest_plain = MAX_PATH - 13;  // A folder's path must leave room for a short name.
    const auto full =
        filled_text([&](wchar_t* text, DWORD size) { return ::GetFullPathNameW(wide.c_str(), size, text, nullptr); });
    // The full path decides, because a short relative path can be long once it is resolved.
    if (!full || full->size() <= longest_plain) return wide;
    // `C:\a` becomes `\\?\C:\a`, while `\\server\share` loses its two backslashes and becomes
    // `\\?\UNC\server\share`.
    return full->starts_with(LR"(\\)") ? LR"(\\?\UNC\)" + full->substr(2) : LR"(\\?\)" + *full;
}

std::optional<DWORD> win32::user_setting_number(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    // A value of another type than DWORD is treated like a missing one.
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

std::optional<std::string> win32::user_setting_text(const wchar_t* key, const wchar_t* name) {
    DWORD size = 0;
    const auto read = [&](wchar_t* into) {
        return ::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, into, &size) == ERROR_SUCCESS;
    };
    // Without a buffer the call just stores the needed size, in bytes, in `size`. The second call
    // takes that as its limit, so a value that has grown in between gives no text.
    if (!read(nullptr)) return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!read(text.data())) return std::nullopt;
    // `c_str()` makes the conversion stop at the terminator, which leaves out the spare characters
    // of the buffer.
    return from_wide(text.c_str());
}

Result<void> Handle::close() {
    // The handle is given up before the result is known, so it is not closed a second time.
    if (*this && !::CloseHandle(reinterpret_cast<HANDLE>(release()))) return win32::last_error();
    return {};
}

}  // namespace platform
