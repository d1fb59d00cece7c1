#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The normal form of a URL's host, or nothing if it is not valid. Under a special scheme (http and the like) a host is
/// a domain or an IPv4 address; under any other it is opaque.
[[nodiscard]] std::optional<std::string> parse_host(std::string_view text, bool special_scheme);

/// Escapes control characters, what is not ASCII, and the characters in `also`.
[[nodiscard]] std::string percent_escape(std::string_view text, std::string_view also);

}  // namespace platform
