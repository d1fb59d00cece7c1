#include "tiktok/client.h"

#include <fmt/format.h>

#include <algorithm>

#include "json/fields.h"
#include "tiktok/input.h"

namespace reelwatch::tiktok {
namespace {

using namespace std::chrono_literals;
using fault::Wrap;
using platform::ErrorKind;

constexpr auto requestLimit = 15s;
constexpr auto backOff = 5min;
constexpr std::size_t largestReply = 4 * 1024 * 1024;

std::unexpected<fault::Error> unexpectedResponse(std::string message, fault::MaybeError cause = {}) {
    return std::unexpected(Wrap(std::move(message), fault::Join({ErrUnexpectedResponse, cause})));
}

fault::Error abandonedWait(const fault::Error& cause) {
    return Wrap(cause.Is(ErrorKind::timed_out)
                    ? "the TikTok request queue wait timed out before a request could be sent"
                    : "waiting for a turn in the TikTok request queue was interrupted",
                cause);
}

bool isHostOf(const std::string& endpoint, const platform::Url& url) {
    const auto known = platform::Url::parse(endpoint);
    return known && known->host == url.host;
}

}  // namespace

Client::Client(platform::Clock& clock, Endpoints endpoints)
    : clock_(clock), endpoints_(std::move(endpoints)), queue_(queue{*network::NewTransport({}, httpOptions())}) {}

platform::HttpOptions Client::httpOptions() const {
    const auto redirects = [ours = endpoints_](const platform::Url& target, int requests) -> platform::Result<void> {
        if (requests < 5 && target.scheme == "https" &&
            (isHostOf(ours.base, target) || isHostOf(ours.webcast, target))) {
            return {};
        }
        return platform::failure(ErrorKind::request, "unexpected TikTok API redirect");
    };
    return {.redirects = redirects, .total_limit = requestLimit, .clock = &clock_};
}

void Client::Configure(std::string_view cookie, platform::Duration delay) {
    std::string header = ParseCookie(cookie).value_or(std::string(cookie));
    const auto current = queue_.lock();
    current->cookie = std::move(header);
    current->delay = delay;
}

fault::Result<void> Client::ConfigureProxy(const network::Config& proxy) {
    TRY_ASSIGN(network::Transport http, network::NewTransport(proxy, httpOptions()));
    const network::Transport replaced = std::exchange(queue_.lock()->http, std::move(http));
    replaced.CloseIdleConnections();
    return {};
}

void Client::CloseIdleConnections() const {
    const network::Transport http = queue_.lock()->http;
    http.CloseIdleConnections();
}

fault::Result<platform::HttpResponse> Client::send(const fault::Token& token, const std::string& url) {
    auto current = queue_.lock();
    if (clock_.now() < current->blockedUntil) return std::unexpected(ErrRateLimited);
    const platform::Instant slot = std::max(clock_.now(), current->next);
    current->next = slot + current->delay;
    const queue taken = *current;
    current.unlock();

    clock_.sleep_until(slot, token.Stop());
    if (const auto stopped = token.Err()) return std::unexpected(abandonedWait(*stopped));
    if (!platform::Url::parse(url)) return unexpectedResponse("could not prepare the TikTok request");

    platform::Headers headers{{"User-Agent", UserAgent},
                              {"Accept", "application/json, text/plain, */*"},
                              {"Accept-Language", "en-US,en;q=0.9"},
                              {"Referer", endpoints_.base + "/"}};
    if (!taken.cookie.empty()) headers.push_back({"Cookie", taken.cookie});
    auto response = taken.http.Get(url, std::move(headers), token);
    if (response) return response;
    return std::unexpected(
        Wrap("TikTok did not answer the request: " + fault::Reason(response.error()), response.error()));
}

fault::Error Client::refusal(int status) {
    if (status == 401 || status == 403) {
        return Wrap(ErrAccessRequired.text(),
                    fault::Annotate("", ErrAccessRequired, fmt::format(" (HTTP {})", status)));
    }
    if (status == 429) {
        queue_.lock()->blockedUntil = clock_.now() + backOff;
        return ErrRateLimited;
    }
    const std::string_view phrase = platform::reason_phrase(status);
    if (status < 500) return fault::Error(fmt::format("TikTok refused the request (HTTP {} {})", status, phrase));
    return fault::Error(fmt::format("TikTok's service is temporarily unavailable (HTTP {} {})", status, phrase));
}

fault::Result<void> Client::get(const fault::Token& token, const std::string& url,
                                const std::function<void(const json::Fields&)>& read) {
    TRY_ASSIGN(platform::HttpResponse response, send(token, url));
    if (response.status() != 200) return std::unexpected(refusal(response.status()));

    const auto body = platform::read_all(response, largestReply);
    if (!body && body.error().kind == ErrorKind::too_large) {
        return unexpectedResponse("TikTok's response exceeded the supported size");
    }
    if (!body) return unexpectedResponse("TikTok's response could not be read completely", token.Explain(body.error()));
    if (const auto decoded = json::Decode(*body, read); !decoded) {
        return unexpectedResponse("TikTok returned an unreadable response; this check could not be completed",
                                  decoded.error());
    }
    return {};
}

Lookup Client::lookUp(const fault::Token& token, const std::string& url, Lookup (*read)(const json::Fields&)) {
    Lookup lookup;
    const auto asked = get(token, url, [&](const json::Fields& reply) { lookup = read(reply); });
    return asked ? lookup : Lookup{.Err = asked.error()};
}

Lookup Client::Check(const fault::Token& token, std::string_view streamer) {
    const auto id = ParseID(streamer);
    if (!id) return {.Err = id.error()};
    const std::string name = platform::percent_encode(*id);

    Lookup web = lookUp(token, endpoints_.base + "/api-live/user/room/?aid=1988&sourceType=54&uniqueId=" + name,
                        readWebResponse);
    if (!web.Err || web.Err->Is(ErrAccountNotFound) || web.Err->Is(ErrRateLimited) || token.Done()) return web;
    return merge(
        std::move(web),
        lookUp(token, endpoints_.webcast + "/webcast/room/info_by_user/?aid=1988&unique_id=" + name, readRoomResponse));
}

fault::Result<Account> Client::Account(const fault::Token& token) {
    if (queue_.lock()->cookie.empty()) return std::unexpected(ErrAccessRequired);

    tiktok::Account account;
    std::string message;
    std::int64_t code = 0;
    const auto read = [&](const json::Fields& reply) {
        reply.Read("message", message);
        const json::Fields data = reply["data"];
        data.Read("error_code", code);
        data.Read("user_id_str", account.ID);
        data.Read("screen_name", account.Name);
        data.Read("username", account.Username);
        data.Read("avatar_url", account.Avatar);
    };
    TRY(get(token, endpoints_.base + "/passport/web/account/info/?aid=1988&app_language=en&app_name=tiktok_web", read));

    if (message != "success" || code != 0 || account.ID.empty() || account.Username.empty()) {
        return std::unexpected(ErrSessionExpired);
    }
    if (account.Name.empty()) account.Name = account.Username;
    return account;
}

}  // namespace reelwatch::tiktok
