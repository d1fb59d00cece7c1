#include "platform/proxy.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/environment.h"
#include "platform/system.h"
#include "platform/text.h"

namespace platform {
namespace {

struct Scheme {
    std::string_view name;
    Proxy::Protocol protocol;
    std::uint16_t default_port;
};

constexpr Scheme schemes[] = {
    {"http", Proxy::Protocol::http, 80},
    {"https", Proxy::Protocol::https, 443},
    {"socks5h", Proxy::Protocol::socks5, 1080},
    {"socks5", Proxy::Protocol::socks5, 1080},
};

std::string variable_in_either_case(std::string_view name) {
    std::string value = environment(name).value_or("");
    return value.empty() ? environment(ascii_upper(name)).value_or("") : value;
}

/// Whether `text` fits `pattern`, in which "*" stands for any run of characters.
bool fits(std::string_view text, std::string_view pattern) {
    const auto pieces = split(pattern, '*');
    if (pieces.size() == 1) return text == pattern;
    if (!text.starts_with(pieces.front())) return false;
    text.remove_prefix(pieces.front().size());
    for (std::size_t piece = 1; piece + 1 < pieces.size(); ++piece) {
        const std::size_t at = text.find(pieces[piece]);
        if (at == std::string_view::npos) return false;
        text.remove_prefix(at + pieces[piece].size());
    }
    return text.ends_with(pieces.back());
}

}  // namespace

Result<Proxy> Proxy::parse(std::string_view text) {
    const auto url = Url::parse(text.contains("://") ? std::string(text) : "http://" + std::string(text));
    if (!url || url->host.value_or("").empty())
        return failure(ErrorKind::invalid, "the proxy address is not a valid URL");
    const auto* scheme = std::ranges::find(schemes, url->scheme, &Scheme::name);
    if (scheme == std::end(schemes)) return failure(ErrorKind::invalid, "the proxy address has an unknown scheme");
    return Proxy{scheme->protocol, *url->host, url->port.value_or(scheme->default_port), percent_decode(url->username),
                 percent_decode(url->password)};
}

std::string Proxy::address() const {
    const bool bare_ipv6 = host.contains(':') && !host.starts_with('[');
    return fmt::format("{}://{}:{}", std::ranges::find(schemes, protocol, &Scheme::protocol)->name,
                       bare_ipv6 ? "[" + host + "]" : host, port);
}

Result<std::optional<Proxy>> system_proxy(const Url& url) {
    std::string text = variable_in_either_case(url.scheme + "_proxy");
    if (text.empty()) text = variable_in_either_case("all_proxy");
    if (text.empty()) text = system::desktop_proxy(url);
    if (text.empty()) return std::nullopt;
    TRY_ASSIGN(Proxy proxy, Proxy::parse(text));
    return proxy;
}

std::string system_proxy_exceptions() {
    return variable_in_either_case("no_proxy");
}

std::string internet_settings_proxy(const Url& url, std::string_view servers, std::string_view exceptions) {
    const std::string host = url.host.value_or("");
    for (const std::string_view entry : split(exceptions, ';')) {
        const std::string pattern = ascii_lower(trim(entry));
        if (pattern == "<local>" ? !host.contains('.') : fits(host, pattern)) return {};
    }

    std::string fallback;
    for (std::string_view entry : split(servers, ';')) {
        entry = trim(entry);
        const std::size_t sign = entry.find('=');
        const std::string address(entry.substr(sign + 1));
        if (address.empty()) continue;
        if (sign == std::string_view::npos || equal_ignoring_ascii_case(entry.substr(0, sign), url.scheme))
            return address;
        if (equal_ignoring_ascii_case(entry.substr(0, sign), "socks")) {
            fallback = address.contains("://") ? address : "socks5://" + address;
        }
    }
    return fallback;
}

}  // namespace platform
