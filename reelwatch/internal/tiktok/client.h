#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "fault/error.h"
#include "fault/token.h"
#include "network/transport.h"
#include "platform/clock.h"
#include "platform/task.h"
#include "tiktok/room.h"
#include "tiktok/service.h"

namespace reelwatch::tiktok {

/// The account that a session belongs to.
struct Account {
    std::string ID{};
    std::string Name{};
    std::string Username{};
    std::string Avatar{};
};

/// The one road to TikTok's APIs, for any number of threads. It spaces the requests of all its callers, and sends
/// nothing for five minutes once TikTok has asked for fewer.
class Client {
public:
    explicit Client(platform::Clock& clock = platform::Clock::system(), Endpoints endpoints = {});

    /// Both apply from the next request on. An invalid proxy changes nothing.
    void Configure(std::string_view cookie, platform::Duration delay);
    [[nodiscard]] fault::Result<void> ConfigureProxy(const network::Config& proxy);

    /// Whether a streamer, given by id or link, is live, and where. Takes two requests if the first does not settle it.
    [[nodiscard]] Lookup Check(const fault::Token& token, std::string_view streamer);
    /// Fails as `ErrSessionExpired` if TikTok does not know the session, as `ErrAccessRequired` if there is none.
    [[nodiscard]] fault::Result<tiktok::Account> Account(const fault::Token& token);

    void CloseIdleConnections() const;

private:
    struct queue {
        network::Transport http;
        std::string cookie{};
        platform::Duration delay = std::chrono::seconds(2);
        platform::Instant next = platform::Instant::min();
        platform::Instant blockedUntil = platform::Instant::min();
    };

    [[nodiscard]] platform::HttpOptions httpOptions() const;
    /// One paced request, whose reply goes to `read`.
    [[nodiscard]] fault::Result<void> get(const fault::Token& token, const std::string& url,
                                          const std::function<void(const json::Fields&)>& read);
    [[nodiscard]] fault::Result<platform::HttpResponse> send(const fault::Token& token, const std::string& url);
    [[nodiscard]] fault::Error refusal(int status);
    [[nodiscard]] Lookup lookUp(const fault::Token& token, const std::string& url, Lookup (*read)(const json::Fields&));

    platform::Clock& clock_;
    const Endpoints endpoints_;
    platform::Guarded<queue> queue_;
};

}  // namespace reelwatch::tiktok
