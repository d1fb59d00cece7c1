/*
 * Reads the proxy setting into its parts and, for FFmpeg, writes them out again as a URL in the
 * one form it accepts. Both steps treat an empty setting as success without a proxy, which callers
 * must tell apart from an error.
 */
#include "douyin/proxy.h"

#include <algorithm>

#include "store/words.h"

namespace reelkeeper {
namespace {

using platform::Proxy;

// Nothing marks a scheme that is not supported, which the caller turns into an error.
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

Result<std::optional<std::string>> ffmpeg_proxy(std::string_view setting) {
    TRY_ASSIGN(const auto proxy, explain("代理配置无效: {}", read_proxy_setting(setting)));
    if (!proxy) return std::nullopt;
    if (proxy->protocol == Proxy::Protocol::https) {
        return fail(
            "FFmpeg 不支持 HTTPS 代理，会绕过代理直连直播流，因此没有开始录制。请在设置中改用 HTTP 代理，"
            "代理地址填写为 主机:端口，例如 127.0.0.1:8080");
    }
    std::string credentials;
    // Encoded again, since a raw "@" or ":" in a password would shift where the host begins. The
    // colon stays even if the password is empty.
    if (!proxy->username.empty() || !proxy->password.empty()) {
        credentials =
            fmt::format("{}:{}@", platform::percent_encode(proxy->username), platform::percent_encode(proxy->password));
    }
    return fmt::format("http://{}{}:{}", credentials, proxy->host, proxy->port);
}

}  // namespace reelkeeper
