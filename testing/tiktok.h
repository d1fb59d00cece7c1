#pragma once

#include <memory>
#include <string>

#include "testing/internet.h"
#include "testing/stream.h"

namespace harness {

/// Stands in for TikTok: both room lookups, the account check, avatars and the media servers. It answers for any host,
/// so also at `Internet::direct_url()`. A streamer that it was not told of does not exist.
class TikTok {
public:
    static constexpr const char* web_lookup_path = "/api-live/user/room/";
    static constexpr const char* fallback_path = "/webcast/room/info_by_user/";
    static constexpr const char* account_path = "/passport/web/account/info/";
    /// Followed by the streamer's id or the account's user name, and an extension.
    static constexpr const char* avatar_path = "/tiktok-avatar/";
    static constexpr const char* media_path = "/tiktok-media/";

    /// `origin` is where its replies say that streams and avatars are.
    explicit TikTok(Internet& internet, std::string origin = "https://cdn.tiktok.example");

    /// Makes a streamer known, or renames one. Unless it has been given one, its nickname is its id.
    void add_streamer(const std::string& id, const std::string& nickname);
    /// Makes a streamer live, known or not.
    std::shared_ptr<Broadcast> go_live(const std::string& id, std::string flv, Playback playback = {});
    /// Says from now on that the streamer is not live. Those who are watching go on until the broadcast ends.
    void go_offline(const std::string& id);
    /// Says that the streamer is live, but gives no address.
    void withhold(const std::string& id);

    /// Accepts the cookie "sessionid" with this value.
    void sign_in(const std::string& session, const std::string& username, const std::string& screen_name);

    /// Answers the web lookup or the fallback with this HTTP status and nothing else; 200 to answer properly again.
    void set_web_status(int status);
    void set_fallback_status(int status);

    /// How often the web lookup was asked about a streamer.
    [[nodiscard]] int lookups(const std::string& id) const;
    [[nodiscard]] std::string media_url(const std::string& id) const;
    /// A small picture in a colour of its own.
    [[nodiscard]] std::string avatar_url(const std::string& name) const;

private:
    struct Service;
    std::shared_ptr<Service> service_;
};

}  // namespace harness
