#include "platform/url.h"

#include <algorithm>

#include "platform/host.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

bool is_scheme(std::string_view text) {
    const auto allowed = [](char c) {
        return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
    };
    return !text.empty() && is_ascii_letter(text.front()) && std::ranges::all_of(text, allowed);
}

/// Without blanks and control characters at its ends, and without tabs and line breaks anywhere.
std::string cleaned(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string result(text);
    std::erase_if(result, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return result;
}

/// Cuts what follows the first `mark` off `text`, and returns it escaped.
std::optional<std::string> take_after(std::string& text, char mark, std::string_view to_escape) {
    const std::size_t at = text.find(mark);
    if (at == npos) return std::nullopt;
    std::string taken = percent_escape(std::string_view(text).substr(at + 1), to_escape);
    text.resize(at);
    return taken;
}

bool read_authority(Url& url, std::string_view authority) {
    const std::size_t at_sign = authority.rfind('@');
    if (at_sign != npos) {
        constexpr std::string_view to_escape = " \"#<>?`{}/:;=@[\\]^|";
        std::string user(authority.substr(0, at_sign));
        url.password = take_after(user, ':', to_escape).value_or("");
        url.username = percent_escape(user, to_escape);
        authority.remove_prefix(at_sign + 1);
    }

    const std::size_t colon = authority.find(':', authority.starts_with('[') ? authority.find(']') : 0);
    if (colon != npos && colon + 1 < authority.size()) {
        url.port = parse_integer<std::uint16_t>(authority.substr(colon + 1));
        if (!url.port) return false;
    }
    const std::string_view host = authority.substr(0, colon);
    if (host.empty() && (at_sign != npos || colon != npos)) return false;
    url.host = parse_host(host, is_special(url.scheme));
    return url.host.has_value();
}

/// Takes the text up to the next slash off the front of `rest`.
std::string_view take_authority(std::string_view& rest) {
    const std::string_view authority = rest.substr(0, rest.find('/'));
    rest.remove_prefix(authority.size());
    return authority;
}

bool read_file_host(Url& url, std::string_view& rest) {
    url.host = "";
    if (!rest.starts_with("//")) return true;
    rest.remove_prefix(2);
    const std::string_view host = rest.substr(0, rest.find('/'));
    const bool is_drive = host.size() == 2 && is_ascii_letter(host[0]) && (host[1] == ':' || host[1] == '|');
    if (host.empty() || is_drive) return true;
    url.host = parse_host(take_authority(rest), true);
    if (url.host == "localhost") url.host = "";
    return url.host.has_value();
}

/// Reads what stands between the scheme and the path, leaving the path in `rest`.
bool read_host(Url& url, std::string_view& rest) {
    if (url.scheme == "file") return read_file_host(url, rest);
    if (is_special(url.scheme)) {
        while (rest.starts_with('/')) rest.remove_prefix(1);
    } else if (rest.starts_with("//")) {
        rest.remove_prefix(2);
    } else {
        return true;
    }
    return read_authority(url, take_authority(rest));
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    std::string rest = cleaned(text);
    const std::size_t colon = rest.find(':');
    if (colon == npos || !is_scheme(std::string_view(rest).substr(0, colon))) return std::nullopt;

    Url url;
    url.scheme = ascii_lower(rest.substr(0, colon));
    rest.erase(0, colon + 1);
    const bool special = is_special(url.scheme);
    url.fragment = take_after(rest, '#', " \"<>`");
    url.query = take_after(rest, '?', special ? " \"<>'" : " \"<>");
    if (special) std::ranges::replace(rest, '\\', '/');

    std::string_view path = rest;
    if (!read_host(url, path)) return std::nullopt;
    url.path = percent_escape(path, url.host ? " \"<>`{}" : "");
    if (special && !url.path.starts_with('/')) url.path.insert(0, "/");
    return url;
}

std::string Url::text() const {
    std::string result = scheme + ":";
    if (host) {
        result += "//";
        if (has_credentials()) result += username + (password.empty() ? "" : ":" + password) + "@";
        result += *host;
        if (port) result += ":" + std::to_string(*port);
    }
    result += path;
    if (query) result += "?" + *query;
    if (fragment) result += "#" + *fragment;
    return result;
}

std::string percent_encode(std::string_view text) {
    return percent_escape(text, " !\"#$%&'()*+,/:;<=>?@[\\]^`{|}");
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool escape = text[at] == '%' && at + 2 < text.size();
        if (const auto byte = escape ? parse_integer<std::uint8_t>(text.substr(at + 1, 2), 16) : std::nullopt) {
            bytes += static_cast<char>(*byte);
            at += 2;
        } else {
            bytes += text[at];
        }
    }
    return bytes;
}

}  // namespace platform
