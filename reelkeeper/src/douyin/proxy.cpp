#include "douyin/proxy.h"

#include <algorithm>

#include "store/words.h"

namespace reelkeeper {
namespace {

using platform::Proxy;

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    constexpr auto socks = word_table("socks4", "socks4a", "socks5", "socks5h");
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    if (std::ranges::find(socks, scheme) != socks.end()) return 1080;
    return std::nullopt;
}

}  // namespace

Result<std::optional<Proxy>> read_proxy_setting(std::string_view setting) {
    if (setting.empty()) return std::nullopt;
    const auto url = platform::Url::parse(fmt::format("{}{}", setting.contains("://") ? "" : "http://", setting));
    if (!url || url->host.value_or("").empty()) return fail("not a valid proxy address");
    const auto port = default_port(url->scheme);
    if (!port) return fail("unknown proxy scheme");
    return Proxy{.protocol = url->scheme == "https" ? Proxy::Protocol::https : Proxy::Protocol::http,
                 .host = *url->host,
                 .port = url->port.value_or(*port),
                 .username = platform::percent_decode(url->username),
                 .password = platform::percent_decode(url->password)};
}

std::string proxy_url(const Proxy& proxy) {
    std::string credentials;
    if (!proxy.username.empty() || !proxy.password.empty()) {
        credentials =
            fmt::format("{}:{}@", platform::percent_encode(proxy.username), platform::percent_encode(proxy.password));
    }
    return fmt::format("{}://{}{}:{}", proxy.protocol == Proxy::Protocol::https ? "https" : "http", credentials,
                       proxy.host, proxy.port);
}

}  // namespace reelkeeper
