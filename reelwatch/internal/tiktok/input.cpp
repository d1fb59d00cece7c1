#include "tiktok/input.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "platform/json.h"
#include "platform/text.h"
#include "platform/url.h"
#include "tiktok/service.h"

namespace reelwatch::tiktok {
namespace {

using namespace std::string_view_literals;
using fault::Fail;
using cookieJar = std::map<std::string, std::string>;

constexpr std::size_t npos = std::string_view::npos;

/// Whether `text` holds nothing but ASCII letters, digits and `others`, and at least one.
bool isWord(std::string_view text, std::string_view others) {
    return !text.empty() && std::ranges::all_of(text, [&](char c) {
        return platform::is_ascii_letter(c) || platform::is_ascii_digit(c) || others.contains(c);
    });
}

bool isLink(std::string_view text) {
    // A user name may begin with "www." too.
    return text.contains("://") || (text.starts_with("www.") && text.contains('/')) ||
           text.starts_with(std::string(BareDomain) + "/");
}

fault::Result<std::string> nameInLink(std::string_view text) {
    const auto url = platform::Url::parse((text.contains("://") ? "" : "https://") + std::string(text));
    if (!url || url->has_credentials() || url->port || (url->scheme != "https" && url->scheme != "http") ||
        (url->host != WebHost && url->host != BareDomain)) {
        return Fail(fmt::format("enter a TikTok username or a {}/@username profile URL", BareDomain));
    }
    const std::string path = platform::percent_decode(url->path);
    const auto segments = platform::split(platform::trim(path, "/"), '/');
    if (!segments[0].starts_with('@') || segments.size() > 2 || (segments.size() == 2 && segments[1] != "live")) {
        return Fail("use a TikTok profile or live URL, not a video or share link");
    }
    return std::string(segments[0]);
}

bool isCookie(std::string_view name, std::string_view value) {
    const auto fits = [](char c) { return c >= ' ' && c <= '~' && c != '"' && c != ';' && c != '\\'; };
    return isWord(name, "!#$%&'*+-.^_`|~") && std::ranges::all_of(value, fits);
}

fault::Result<cookieJar> readBareValue(std::string_view text) {
    if (text.size() != 32 || text.find_first_not_of("0123456789abcdefABCDEF") != npos) {
        return Fail("paste the 32-character sessionid cookie value from TikTok");
    }
    return cookieJar{{"sessionid", std::string(text)}};
}

fault::Result<cookieJar> readObject(std::string_view text) {
    const auto object = platform::parse_json(text);
    if (!object || !std::all_of(object->begin(), object->end(), [](const auto& value) { return value.is_string(); })) {
        return Fail("cookie JSON must contain cookie names and string values");
    }
    const auto cookies = object->get<cookieJar>();
    for (const auto& [name, value] : cookies) {
        if (!isCookie(name, value)) return Fail("invalid cookie name or value");
    }
    return cookies;
}

/// Skips the pairs that are not valid, as servers do.
cookieJar readHeader(std::string_view text) {
    if (platform::equal_ignoring_ascii_case(text.substr(0, 7), "cookie:")) text = platform::trim(text.substr(7));
    cookieJar cookies;
    for (std::string_view pair : platform::split(text, ';')) {
        pair = platform::trim(pair, " \t");
        const std::size_t equals = pair.find('=');
        const std::string_view name = platform::trim(pair.substr(0, equals), " \t");
        std::string_view value = equals == npos ? "" : pair.substr(equals + 1);
        if (value.size() > 1 && value.starts_with('"') && value.ends_with('"')) {
            value = value.substr(1, value.size() - 2);
        }
        if (isCookie(name, value)) cookies[std::string(name)] = value;
    }
    return cookies;
}

fault::Result<cookieJar> readCookies(std::string_view text) {
    if (text.find_first_of("=;{ \t") == npos) return readBareValue(text);
    if (text.starts_with('{')) return readObject(text);
    return readHeader(text);
}

}  // namespace

fault::Result<std::string> ParseID(std::string_view text) {
    std::string name(platform::trim(text));
    if (isLink(name)) {
        TRY_ASSIGN(name, nameInLink(name));
    }
    if (name.starts_with('@')) name.erase(0, 1);
    if (!isWord(name, "_.") || name.size() > 24 || name.starts_with('.') || name.ends_with('.') ||
        name.contains("..")) {
        return Fail("TikTok usernames contain up to 24 letters, numbers, underscores, or periods");
    }
    return platform::ascii_lower(name);
}

fault::Result<std::string> ParseCookie(std::string_view text) {
    text = platform::trim(text);
    if (text.empty()) return std::string();
    if (text.size() > 65536 || text.find_first_of("\r\n\0"sv) != npos) {
        return Fail("paste the sessionid value without line breaks");
    }
    TRY_ASSIGN(const cookieJar cookies, readCookies(text));
    if (!cookies.contains("sessionid") && !cookies.contains("sessionid_ss") && !cookies.contains("sid_tt")) {
        return Fail("paste the sessionid cookie value from a signed-in TikTok account");
    }
    std::string header;
    for (const auto& [name, value] : cookies) {
        const char* quote = value.find_first_of(" ,") == npos ? "" : "\"";
        header += (header.empty() ? "" : "; ") + name + "=" + quote + value + quote;
    }
    return header;
}

}  // namespace reelwatch::tiktok
