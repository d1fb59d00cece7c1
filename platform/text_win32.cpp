#include <array>

#include "platform/calls_win32.h"
#include "platform/system.h"
#include "platform/text.h"

namespace platform::system {

std::optional<std::string> decode(std::string_view bytes, Encoding encoding) {
    // GB 18030 is an optional extension of the code page that every Windows has for Chinese.
    const unsigned code_page = encoding.code_page == 54936 && !::IsValidCodePage(54936) ? 936 : encoding.code_page;
    if (!::IsValidCodePage(code_page)) return std::nullopt;
    return win32::from_wide(win32::to_wide(bytes, code_page));
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
    const std::wstring wide = win32::to_wide(domain);
    std::array<wchar_t, 256> ascii;
    const int size = ::IdnToAscii(IDN_ALLOW_UNASSIGNED, wide.data(), static_cast<int>(wide.size()), ascii.data(),
                                  static_cast<int>(ascii.size()));
    if (size <= 0) return std::nullopt;
    return ascii_lower(win32::from_wide({ascii.data(), static_cast<std::size_t>(size)}));
}

}  // namespace platform::system
