#include "douyin/session.h"

#include <algorithm>

#include "douyin/link.h"
#include "douyin/proxy.h"
#include "platform/text.h"

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;

constexpr auto session_lifetime = 6h;
constexpr const char* browser_user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";

bool fits_in_header(unsigned char byte) {
    return byte == '\t' || (byte >= 32 && byte != 127);
}

Result<platform::HttpClient> build_http_client(std::string_view proxy, platform::Clock& clock) {
    platform::HttpOptions options{.connect_limit = 10s, .total_limit = 15s, .clock = &clock};
    TRY_ASSIGN(options.proxy, explain("代理配置无效: {}", read_proxy_setting(proxy)));
    return platform::HttpClient(std::move(options));
}

std::optional<std::string> find_ttwid(const platform::Headers& headers) {
    constexpr std::string_view name = "ttwid=";
    const auto is_plain = [](unsigned char byte) { return byte < 128 && fits_in_header(byte); };
    for (const std::string& cookie : headers.all("Set-Cookie")) {
        const std::string pair = cookie.substr(0, cookie.find(';'));
        if (pair.starts_with(name) && pair != name && std::ranges::all_of(cookie, is_plain))
            return pair.substr(name.size());
    }
    return std::nullopt;
}

bool names_ttwid(std::string_view pair) {
    const std::size_t equals = pair.find('=');
    return equals != pair.npos && platform::equal_ignoring_ascii_case(platform::trim(pair.substr(0, equals)), "ttwid");
}

}  // namespace

QueryResult<void> ensure_session(std::optional<DouyinSession>& slot, const std::string& proxy, platform::Clock& clock,
                                 std::stop_token stop) {
    if (slot && slot->proxy == proxy && clock.now() - slot->created_at < session_lifetime) return {};

    TRY_ASSIGN(platform::HttpClient client, build_http_client(proxy, clock));
    TRY_ASSIGN(const auto reply, explain("获取 ttwid 失败: {}",
                                         client.get(site_root, {{"User-Agent", browser_user_agent}}, std::move(stop))));
    if (!is_success(reply.status())) return std::unexpected(api_status_error(reply.status()));
    auto ttwid = find_ttwid(reply.headers());
    if (!ttwid) return fail("无法获取 ttwid cookie，抖音可能更新了接口");

    slot = DouyinSession{proxy, *std::move(ttwid), clock.now(), std::move(client)};
    return {};
}

std::string build_cookie_header(std::string_view ttwid, std::string_view cookie) {
    std::string header = fmt::format("ttwid={}", ttwid);
    for (const std::string_view piece : platform::split(cookie, ';'))
        if (const auto pair = platform::trim(piece); !pair.empty() && !names_ttwid(pair))
            header.append("; ").append(pair);
    return header;
}

Result<platform::Headers> api_headers(const DouyinSession& session, std::string_view cookie) {
    const std::string cookies = build_cookie_header(session.ttwid, cookie);
    if (!std::ranges::all_of(cookies, fits_in_header)) return fail("构建 cookie 失败，可能包含非法字符");
    return platform::Headers{
        {"User-Agent", browser_user_agent}, {"Referer", fmt::format("{}/", site_root)}, {"Cookie", cookies}};
}

}  // namespace reelkeeper
