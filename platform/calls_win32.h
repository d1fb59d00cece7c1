#pragma once

#include <windows.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/handle.h"
#include "platform/path.h"

namespace platform::win32 {

/// The error that `code`, by default the last call's, stands for.
[[nodiscard]] std::unexpected<Error> last_error(DWORD code = ::GetLastError());
[[nodiscard]] std::unexpected<Error> last_error(const char* operation, const Path& path, DWORD code = ::GetLastError());

/// What is not valid on one side becomes U+FFFD on the other.
[[nodiscard]] std::wstring to_wide(std::string_view text, unsigned code_page = CP_UTF8);
[[nodiscard]] std::string from_wide(std::wstring_view text);

/// A path as the file functions take it, in the `\\?\` form if it is too long for them otherwise.
[[nodiscard]] std::wstring native(const Path& path);

[[nodiscard]] inline HANDLE native(const Handle& handle) {
    return reinterpret_cast<HANDLE>(handle.value());
}

/// Takes a handle that a call returned, whichever of the two values it reports failure with.
[[nodiscard]] inline Handle own(HANDLE handle) {
    return handle ? Handle(reinterpret_cast<std::intptr_t>(handle)) : Handle();
}

/// One call's worth of a size.
[[nodiscard]] inline DWORD portion(std::size_t size) {
    return static_cast<DWORD>(size < (1u << 30) ? size : 1u << 30);
}

/// The text from a function that fills a buffer and returns its length, a larger number if it does not fit, or 0.
template <class Fill>
std::optional<std::wstring> filled_text(Fill fill) {
    std::wstring text(MAX_PATH, L'\0');
    while (true) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD size = fill(text.data(), static_cast<DWORD>(text.size()));
        if (size == 0 && ::GetLastError() != ERROR_SUCCESS) return std::nullopt;
        if (size < text.size()) return text.substr(0, size);
        text.resize(2 * std::size_t{size});
    }
}

/// Values under a key of the current user's registry.
[[nodiscard]] std::optional<DWORD> user_setting_number(const wchar_t* key, const wchar_t* name);
[[nodiscard]] std::optional<std::string> user_setting_text(const wchar_t* key, const wchar_t* name);

}  // namespace platform::win32
