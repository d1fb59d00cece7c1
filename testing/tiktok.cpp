#include "testing/tiktok.h"

#include <map>

#include "platform/json.h"
#include "platform/task.h"

namespace harness {
namespace {

using platform::Json;

constexpr int status_live = 2;
constexpr int status_ended = 4;

struct Room {
    std::string nickname;
    bool live = false;
    std::shared_ptr<Broadcast> broadcast;
};

struct Viewer {
    std::string username;
    std::string screen_name;
};

struct World {
    std::map<std::string, Room> rooms;
    std::map<std::string, Viewer> sessions;
    std::map<std::string, int> lookups;
    int web_status = 200;
    int fallback_status = 200;

    Room& room(const std::string& id) { return rooms.try_emplace(id, Room{id}).first->second; }
};

void reply_json(Exchange& exchange, const Json& body) {
    exchange.reply(200, platform::write_json(body), {{"Content-Type", "application/json"}});
}

/// The name in a path such as "/folder/name.flv".
std::string name_in(const Request& request) {
    return platform::BasicPath<platform::PathStyle::posix>(request.path).stem();
}

/// A BMP of one colour, which depends on `name`.
std::string picture(std::string_view name) {
    constexpr std::uint32_t side = 64;
    constexpr std::uint32_t header_size = 54;
    std::string bytes = "BM";
    const auto append = [&](std::uint32_t value, int size) {
        for (int at = 0; at < size; ++at) bytes += static_cast<char>(value >> (8 * at));
    };
    // The file's size and where its pixels begin; then the picture's size, one plane, 24 bits and no compression.
    for (const std::uint32_t field :
         {header_size + side * side * 3, 0u, header_size, 40u, side, side, 1u | 24u << 16}) {
        append(field, 4);
    }
    bytes.resize(header_size);

    std::uint32_t colour = 0;
    for (const unsigned char byte : name) colour = (colour + byte) * 2654435761u;
    for (std::uint32_t pixel = 0; pixel < side * side; ++pixel) append(colour >> 8, 3);
    return bytes;
}

}  // namespace

struct TikTok::Service {
    std::string origin;
    platform::Guarded<World> world;

    [[nodiscard]] std::string media_url(const std::string& id) const {
        return origin + media_path + id + ".flv?signature=0123";
    }
    [[nodiscard]] std::string avatar_url(const std::string& name) const { return origin + avatar_path + name + ".bmp"; }

    [[nodiscard]] std::optional<Room> find_room(const std::string& id) const {
        const auto held = world.lock();
        const auto found = held->rooms.find(id);
        return found == held->rooms.end() ? std::nullopt : std::optional(found->second);
    }

    void web_lookup(Exchange& exchange) {
        const std::string id = exchange.request().parameter("uniqueId").value_or("");
        const auto room = find_room(id);
        const int status = world.lock()->web_status;
        ++world.lock()->lookups[id];
        if (status != 200) return exchange.reply(status);
        if (!room) return reply_json(exchange, {{"statusCode", 19881007}, {"message", "user_not_found"}});

        Json reply{{"statusCode", 0}, {"message", ""}};
        reply["data"]["user"] = {
            {"roomId", "7001"}, {"uniqueId", id}, {"nickname", room->nickname}, {"avatarLarger", avatar_url(id)}};
        reply["data"]["liveRoom"]["status"] = room->live ? status_live : status_ended;
        if (room->broadcast) {
            Json table;
            table["data"]["origin"]["main"] = {
                {"flv", media_url(id)}, {"sdk_params", R"({"VCodec":"h264","resolution":"160x90","vbitrate":100000})"}};
            reply["data"]["liveRoom"]["streamData"]["pull_data"]["stream_data"] = platform::write_json(table);
        }
        reply_json(exchange, reply);
    }

    void fallback(Exchange& exchange) {
        if (const int status = world.lock()->fallback_status; status != 200) return exchange.reply(status);
        const std::string id = exchange.request().parameter("unique_id").value_or("");
        const auto room = find_room(id);
        if (!room || !room->live) return reply_json(exchange, {{"status_code", room ? 30003 : 10202}});

        Json reply{{"status_code", 0}};
        Json& data = reply["data"] = {{"status", status_live}, {"id_str", "7001"}};
        data["owner"]["nickname"] = room->nickname;
        data["owner"]["avatar_thumb"]["url_list"].push_back(avatar_url(id));
        if (room->broadcast) data["stream_url"]["flv_pull_url"]["FULL_HD1"] = media_url(id);
        reply_json(exchange, reply);
    }

    void account(Exchange& exchange) {
        const std::string cookies = "; " + exchange.request().headers.first("Cookie").value_or("") + ";";
        Json reply{{"message", "error"}, {"data", {{"error_code", 13}}}};
        const auto sessions = world.lock()->sessions;
        for (const auto& [session, viewer] : sessions) {
            if (!cookies.contains("; sessionid=" + session + ";")) continue;
            reply["message"] = "success";
            reply["data"] = {{"user_id_str", "6001"},
                             {"username", viewer.username},
                             {"screen_name", viewer.screen_name},
                             {"avatar_url", avatar_url(viewer.username)}};
        }
        reply_json(exchange, reply);
    }

    void avatar(Exchange& exchange) {
        exchange.reply(200, picture(name_in(exchange.request())), {{"Content-Type", "image/bmp"}});
    }

    void media(Exchange& exchange) {
        const auto room = find_room(name_in(exchange.request()));
        if (!room || !room->broadcast) return exchange.reply(404);
        room->broadcast->serve(exchange);
    }
};

TikTok::TikTok(Internet& internet, std::string origin) : service_(std::make_shared<Service>()) {
    service_->origin = std::move(origin);
    const auto route = [&](std::string path, void (Service::*answer)(Exchange&)) {
        internet.route("*", std::move(path), std::bind_front(answer, service_));
    };
    route(web_lookup_path, &Service::web_lookup);
    route(fallback_path, &Service::fallback);
    route(account_path, &Service::account);
    route(std::string(avatar_path) + "*", &Service::avatar);
    route(std::string(media_path) + "*", &Service::media);
}

void TikTok::add_streamer(const std::string& id, const std::string& nickname) {
    service_->world.lock()->room(id).nickname = nickname;
}

std::shared_ptr<Broadcast> TikTok::go_live(const std::string& id, std::string flv, Playback playback) {
    auto broadcast = std::make_shared<Broadcast>(std::move(flv), playback);
    const auto world = service_->world.lock();
    world->room(id) = {world->room(id).nickname, true, broadcast};
    return broadcast;
}

void TikTok::go_offline(const std::string& id) {
    const auto world = service_->world.lock();
    world->room(id) = {world->room(id).nickname, false};
}

void TikTok::withhold(const std::string& id) {
    const auto world = service_->world.lock();
    world->room(id) = {world->room(id).nickname, true};
}

void TikTok::sign_in(const std::string& session, const std::string& username, const std::string& screen_name) {
    service_->world.lock()->sessions[session] = {username, screen_name};
}

void TikTok::set_web_status(int status) {
    service_->world.lock()->web_status = status;
}

void TikTok::set_fallback_status(int status) {
    service_->world.lock()->fallback_status = status;
}

int TikTok::lookups(const std::string& id) const {
    return service_->world.lock()->lookups[id];
}

std::string TikTok::media_url(const std::string& id) const {
    return service_->media_url(id);
}

std::string TikTok::avatar_url(const std::string& name) const {
    return service_->avatar_url(name);
}

}  // namespace harness
