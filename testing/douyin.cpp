#include "testing/douyin.h"

#include <fmt/core.h>

#include <map>

#include "platform/json.h"

namespace harness {
namespace {

using platform::Json;

Json describe(const std::string& room_id, const Douyin::Room& room) {
    Json data{{"status", room.live ? 2 : 4}, {"title", room.title}, {"owner", {{"nickname", room.nickname}}}};
    if (room.live) {
        Json& addresses = data["stream_url"]["flv_pull_url"];
        addresses["FULL_HD1"] = room.address.value_or(
            fmt::format("http://{}/stream/{}?expire=1&k={}", Douyin::media_host, room_id, Douyin::stream_signature));
        for (const auto& [quality, address] : room.more_addresses) addresses[quality] = address;
    }
    return data;
}

}  // namespace

struct Douyin::Site {
    struct State {
        std::map<std::string, Room> rooms;
        int sessions = 0;
        int queries = 0;
        int refusal = 0;
        int refusals_left = 0;
    };

    void serve_front_page(Exchange& exchange) {
        const int session = ++state.lock()->sessions;
        exchange.reply(200, "<html></html>",
                       {{"Set-Cookie", "theme=dark; Path=/"},
                        {"Set-Cookie", fmt::format("ttwid={}{}; Path=/; HttpOnly", ttwid_prefix, session)}});
    }

    void serve_api(Exchange& exchange) {
        const auto [status, body] = answer(exchange.request());
        exchange.reply(status, body, {{"Content-Type", "application/json; charset=utf-8"}});
    }

    std::pair<int, std::string> answer(const Request& request) {
        const auto held = state.lock();
        ++held->queries;
        if (held->refusals_left > 0) {
            --held->refusals_left;
            return {held->refusal, "refused"};
        }
        if (!request.headers.first("Cookie").value_or("").starts_with(fmt::format("ttwid={}", ttwid_prefix)))
            return {444, ""};

        Json rooms = Json::array();
        if (const auto found = held->rooms.find(request.parameter("web_rid").value_or("")); found != held->rooms.end())
            rooms.push_back(describe(found->first, found->second));
        return {200, platform::write_json(Json{{"data", {{"data", rooms}}}, {"status_code", 0}})};
    }

    void serve_stream(Exchange& exchange) {
        const std::string& path = exchange.request().path;
        if (const auto broadcast = tune_in(path.substr(path.rfind('/') + 1)))
            broadcast->serve(exchange);
        else
            exchange.reply(404);
    }

    std::shared_ptr<Broadcast> tune_in(const std::string& room_id) {
        const auto held = state.lock();
        const auto found = held->rooms.find(room_id);
        if (found == held->rooms.end() || !found->second.live) return nullptr;
        if (found->second.last_viewer) found->second.live = false;
        return found->second.broadcast;
    }

    platform::Guarded<State> state;
};

Douyin::Douyin(Internet& internet) : site_(std::make_shared<Site>()) {
    internet.route(host, "/", std::bind_front(&Site::serve_front_page, site_));
    internet.route(host, api_path, std::bind_front(&Site::serve_api, site_));
    internet.route(media_host, "/stream/*", std::bind_front(&Site::serve_stream, site_));
}

std::string Douyin::link(std::string_view room_id) {
    return fmt::format("https://{}/{}", host, room_id);
}

void Douyin::set_room(const std::string& room_id, Room room) {
    site_->state.lock()->rooms[room_id] = std::move(room);
}

void Douyin::refuse(int status, int times) {
    const auto state = site_->state.lock();
    state->refusal = status;
    state->refusals_left = times;
}

int Douyin::sessions() const {
    return site_->state.lock()->sessions;
}

int Douyin::queries() const {
    return site_->state.lock()->queries;
}

}  // namespace harness
