#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// An absolute URL, split as the WHATWG URL Standard says, so that we and a browser agree on where it leads. Apart from
/// the host its pieces stay percent-encoded, and the path keeps its dot segments.
struct Url {
    std::string scheme;  ///< In lower case.
    std::string username;
    std::string password;
    std::optional<std::string> host;    ///< Normalised; an IPv6 address in brackets. None for such as "mailto:a".
    std::optional<std::uint16_t> port;  ///< As written, even if it is the scheme's default.
    std::string path;
    std::optional<std::string> query;     ///< Without the "?".
    std::optional<std::string> fragment;  ///< Without the "#".

    [[nodiscard]] static std::optional<Url> parse(std::string_view text);

    [[nodiscard]] bool has_credentials() const { return !username.empty() || !password.empty(); }
    [[nodiscard]] std::string text() const;
};

/// Escapes every byte but letters, digits and "-._~".
[[nodiscard]] std::string percent_encode(std::string_view text);
/// A "%" without two hexadecimal digits after it stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view text);

}  // namespace platform
