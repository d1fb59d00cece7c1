#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/url.h"

namespace platform {

struct Proxy {
    enum class Protocol { http, https, socks5 };  ///< In each of them the proxy resolves the host names.

    Protocol protocol = Protocol::http;
    std::string host;
    std::uint16_t port = 0;
    std::string username{};
    std::string password{};

    /// Reads "[scheme://][user:password@]host[:port]", where no scheme means http. The error never quotes the text.
    [[nodiscard]] static Result<Proxy> parse(std::string_view text);

    /// "scheme://host:port", without the credentials.
    [[nodiscard]] std::string address() const;
};

/// The proxy that the system chooses for `url`: by `https_proxy`, `http_proxy` or `all_proxy` in either letter case,
/// else by the desktop's settings. A variable that cannot be read is an error, not a direct connection.
[[nodiscard]] Result<std::optional<Proxy>> system_proxy(const Url& url);

/// The hosts that `no_proxy` exempts from the system's proxy, as a list with commas.
[[nodiscard]] std::string system_proxy_exceptions();

/// What Windows' Internet Settings choose for `url`, given their values ProxyServer ("host:port", or a list such as
/// "http=a:1;https=b:2") and ProxyOverride ("*.example;10.*;<local>"). Empty for a direct connection.
[[nodiscard]] std::string internet_settings_proxy(const Url& url, std::string_view servers,
                                                  std::string_view exceptions);

}  // namespace platform
