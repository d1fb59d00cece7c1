#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Turns a document into UTF-8 as browsers do: by its byte-order mark, else by `label` (a label of the WHATWG Encoding
/// Standard), else as UTF-8. What cannot be decoded becomes U+FFFD, or in a Windows code page its own substitute.
[[nodiscard]] std::string decode_text(std::string_view bytes, std::string_view label);

/// The charset parameter of a Content-Type value; empty if there is none.
[[nodiscard]] std::string charset_of(std::string_view content_type);

}  // namespace platform
