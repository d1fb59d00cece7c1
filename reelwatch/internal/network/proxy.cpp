/*
 * Turns the proxy settings that a user typed into a `platform::Proxy`, or into a message about the
 * first thing that is wrong with them. `proxyURL` does this for an enabled proxy, and `Validate`
 * runs the same checks but drops the result. `SeparateCredentials` serves a disabled one: it moves
 * a user name and password out of the address into their own fields, searching the plain text
 * because such an address may not parse.
 */
#include "network/proxy.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/url.h"

namespace reelwatch::network {
namespace {

using namespace std::string_view_literals;
using fault::Fail;
using Protocol = platform::Proxy::Protocol;

constexpr std::size_t npos = std::string_view::npos;

constexpr std::pair<std::string_view, Protocol> protocols[] = {
    {"http", Protocol::http},
    {"https", Protocol::https},
    {"socks5", Protocol::socks5},
    {"socks5h", Protocol::socks5},
};

struct address {
    platform::Url url;
    std::string port;
    bool hasCredentials;
};

/// The port is taken off first: a URL parser refuses one that is out of range, and that mistake has its own message.
std::optional<address> parseAddress(std::string text) {
    if (!text.contains("://")) return std::nullopt;
    const std::size_t begin = text.find("://") + 3;
    const std::string authority = text.substr(begin, text.find_first_of("/?#", begin) - begin);

    std::string port;
    if (const std::size_t colon = authority.find_last_not_of("0123456789"); colon != npos && authority[colon] == ':') {
        port = authority.substr(colon + 1);
        text.erase(begin + colon, port.size() + 1);
    }
    auto url = platform::Url::parse(text);
    if (authority.empty() || !url || url->host.value_or("").empty()) return std::nullopt;
    return address{*std::move(url), port, authority.contains('@')};
}

/// Where the credentials of `rest`, an address after its scheme, end with an "@"; `npos` if it holds none. They end
/// before the path, unless the user wrote a "/" into the password: what comes before the first "/" then cannot be a
/// host and port. The address need not parse.
std::size_t credentialsEnd(std::string_view rest) {
    const std::size_t path = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, path);
    if (authority.contains('@')) return authority.rfind('@');
    if (path == npos) return npos;
    // For "user:pa/ss@host:1080" the authority is "user:pa". As "pa" is no port, the "/" belongs
    // to the password and the last "@", at 10, ends the credentials. In "host:8080/x@y" the digits
    // make it a host and port, so there are none.
    const std::size_t colon = authority.rfind(':');
    const bool hostAndPort =
        colon == npos || authority.substr(colon + 1).find_first_not_of("0123456789") == std::string_view::npos;
    return hostAndPort ? npos : rest.rfind('@');
}

fault::Result<void> checkCredentials(const platform::Proxy& proxy) {
    const bool socks = proxy.protocol == Protocol::socks5;
    if (!proxy.password.empty() && proxy.username.empty()) return Fail("enter a proxy username when using a password");
    // Basic authentication joins name and password with a colon, so one inside the name would
    // shift the split.
    if (!socks && proxy.username.contains(':')) return Fail("HTTP proxy usernames cannot contain a colon");
    // The `sv` suffix keeps the null character in the set; a plain literal would end before it.
    if ((proxy.username + proxy.password).find_first_of("\r\n\0"sv) != npos) {
        return Fail("proxy credentials cannot contain line breaks or null characters");
    }
    // SOCKS5 sends each length in a single byte.
    if (socks && std::max(proxy.username.size(), proxy.password.size()) > 255) {
        return Fail("SOCKS5 username and password must each fit in 255 bytes");
    }
    return {};
}

}  // namespace

fault::Result<std::optional<platform::Proxy>> Config::proxyURL() const {
    if (!Enabled) return std::nullopt;
    const auto parsed = parseAddress(std::string(platform::trim(URL)));
    if (!parsed) return Fail("enter a proxy URL, such as socks5://127.0.0.1:1080 or http://127.0.0.1:8080");
    const platform::Url& url = parsed->url;

    const auto* known = std::ranges::find(protocols, url.scheme, &std::pair<std::string_view, Protocol>::first);
    if (known == std::end(protocols)) return Fail("proxy URL must start with http://, https://, or socks5://");
    if (parsed->hasCredentials) return Fail("enter proxy credentials in the separate username and password fields");
    // A lone "/" after the port is let through.
    if (url.path.size() > 1 || url.query || url.fragment) {
        return Fail("proxy URL must contain only a scheme, host, and port");
    }
    if (parsed->port.empty()) return Fail("include the port in the proxy URL");
    // Text that does not parse as a 16-bit number becomes 0 and so shares the message for port 0.
    const std::uint16_t port = platform::parse_integer<std::uint16_t>(parsed->port).value_or(0);
    if (port == 0) return Fail("proxy port must be between 1 and 65535");

    const platform::Proxy proxy{known->second, *url.host, port, Username, Password};
    TRY(checkCredentials(proxy));
    return proxy;
}

fault::Result<void> Config::Validate() const {
    TRY(proxyURL());
    return {};
}

void Config::SeparateCredentials(Latest latest) {
    if (Enabled) return;
    const std::size_t begin = URL.contains("://") ? URL.find("://") + 3 : 0;
    const std::size_t end = credentialsEnd(std::string_view(URL).substr(begin));
    if (end == npos) return;
    const std::string_view credentials = std::string_view(URL).substr(begin, end);
    const std::size_t colon = credentials.find(':');
    if (colon == npos) return;  // A user name alone is no secret.

    // Credentials in the address win if it was edited last or if both fields are empty. Otherwise
    // the fields stay, and the address still loses its copy below.
    if (latest == Latest::address || (Username.empty() && Password.empty())) {
        // Decoding follows the split, so an encoded colon in the user name does not divide it.
        Username = platform::percent_decode(credentials.substr(0, colon));
        Password = platform::percent_decode(credentials.substr(colon + 1));
    }
    // `credentials` is a view into `URL`, so this must come after its last use. The extra
    // character is the "@".
    URL.erase(begin, end + 1);
}

}  // namespace reelwatch::network
