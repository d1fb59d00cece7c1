#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "testing/internet.h"
#include "testing/stream.h"

namespace harness {

/// Douyin's live site: the front page that hands out the ttwid cookie, the room-enter API, which wants to see it, and
/// the media server. Copies are the same site.
class Douyin {
public:
    static constexpr const char* host = "live.douyin.com";
    static constexpr const char* api_path = "/webcast/room/web/enter/";
    static constexpr const char* media_host = "pull.douyin.example";
    /// Every ttwid begins with the first, and every stream address is signed with the second.
    static constexpr const char* ttwid_prefix = "1%7Cvisitor-";
    static constexpr const char* stream_signature = "5ec2e7f00d";

    struct Room {
        std::string nickname = "主播甲";
        std::string title = "晚间直播";
        bool live = false;
        std::shared_ptr<Broadcast> broadcast{};  ///< Without one its address answers 404.
        bool last_viewer = false;                ///< The room goes offline as soon as somebody watches.
        std::optional<std::string> address{};    ///< Listed in place of the stream's own.
        /// By quality code, listed beside the stream's own, which is "FULL_HD1".
        std::map<std::string, std::string> more_addresses{};
    };

    explicit Douyin(Internet& internet);

    [[nodiscard]] static std::string link(std::string_view room_id);

    /// Adds a room, or changes it. Those who are watching go on undisturbed.
    void set_room(const std::string& room_id, Room room);
    /// Answers the next `times` queries with `status`.
    void refuse(int status, int times = 1);

    /// How many ttwid cookies it has handed out, and how many queries it has had.
    [[nodiscard]] int sessions() const;
    [[nodiscard]] int queries() const;

private:
    struct Site;
    std::shared_ptr<Site> site_;
};

}  // namespace harness
