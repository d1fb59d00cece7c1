#include "douyin/reply.h"

#include "platform/text.h"
#include "store/json.h"

namespace reelkeeper {
namespace {

constexpr std::int64_t status_live = 2;
constexpr std::size_t excerpt_characters = 100;

/// What the stream data calls each quality.
constexpr auto stream_data_keys = word_table("origin", "uhd", "hd", "sd", "ld");

struct Picture {
    std::optional<std::vector<std::string>> url_list;
};

struct Owner {
    OptionalText nickname;
    std::optional<Picture> avatar_thumb;
};

struct RoomData {
    std::optional<std::int64_t> status;
    OptionalText title;
    std::optional<Owner> owner;
    std::optional<Picture> cover;
    const Json* stream_url = nullptr;
};

struct ApiData {
    std::vector<RoomData> data;
};

const std::vector<std::string> unique_members{"/data",
                                              "/data/data",
                                              "/data/data/*/status",
                                              "/data/data/*/title",
                                              "/data/data/*/owner",
                                              "/data/data/*/owner/nickname",
                                              "/data/data/*/owner/avatar_thumb",
                                              "/data/data/*/owner/avatar_thumb/url_list",
                                              "/data/data/*/cover",
                                              "/data/data/*/cover/url_list",
                                              "/data/data/*/stream_url",
                                              "/data/data/*/stream_url/flv_pull_url",
                                              "/data/data/*/stream_url/hls_pull_url_map",
                                              "/data/data/*/stream_url/live_core_sdk_data"};

Result<void> read_json(const Json& json, Picture& picture) {
    return read_record(json, "Picture", {{"url_list", picture.url_list}});
}

Result<void> read_json(const Json& json, Owner& owner) {
    return read_record(json, "Owner", {{"nickname", owner.nickname}, {"avatar_thumb", owner.avatar_thumb}});
}

Result<void> read_json(const Json& json, RoomData& room) {
    TRY(read_record(json, "RoomData",
                    {{"status", room.status},
                     {"title", room.title},
                     {"owner", room.owner},
                     {"cover", room.cover},
                     {"stream_url", room.stream_url}}));
    if (room.stream_url && !room.stream_url->is_null()) return read_record(*room.stream_url, "StreamUrl", {});
    return {};
}

Result<void> read_json(const Json& json, ApiData& data) {
    return read_record(json, "ApiData", {{"data", data.data, required}});
}

std::string first_url(const std::optional<Picture>& picture) {
    return picture && picture->url_list && !picture->url_list->empty() ? picture->url_list->front() : "";
}

/// It comes as an object, or as a text that holds one.
Json stream_data_of(const Json& stream_url) {
    const Json& data = member(member(member(stream_url, "live_core_sdk_data"), "pull_data"), "stream_data");
    if (!data.is_string()) return data;
    auto parsed = platform::parse_json(data.get_ref<const std::string&>());
    return parsed ? *std::move(parsed) : Json();
}

std::vector<Quality> candidates(Quality wanted) {
    std::vector<Quality> order;
    const int level = static_cast<int>(wanted);
    for (int lower = level; lower <= static_cast<int>(Quality::low); ++lower) order.push_back(Quality{lower});
    for (int higher = level - 1; higher >= 0; --higher) order.push_back(Quality{higher});
    return order;
}

std::string choose_stream(const Json& stream_url, Quality wanted, StreamRoute route) {
    const Json stream_data = stream_data_of(stream_url);
    for (const Quality quality : candidates(wanted)) {
        const std::string_view key = stream_data_keys[static_cast<std::size_t>(quality)];
        const Json& main_line = member(member(member(stream_data, "data"), key), "main");
        for (const Json* source : {&member(main_line, "flv"), &member(main_line, "hls"),
                                   &member(member(stream_url, "flv_pull_url"), word(quality)),
                                   &member(member(stream_url, "hls_pull_url_map"), word(quality))}) {
            if (!source->is_string()) continue;
            const std::string_view address = platform::trim(source->get_ref<const std::string&>());
            if (is_stream_address(address, route)) return std::string(address);
        }
    }
    return {};
}

RoomInfo describe(const RoomData& room, std::string_view room_id, Quality quality, StreamRoute route) {
    const Owner owner = room.owner.value_or(Owner());
    const bool is_live = room.status == status_live;
    return {.room_id = std::string(room_id),
            .anchor_name = owner.nickname.value_or(""),
            .room_title = room.title.value_or(""),
            .cover_url = first_url(room.cover),
            .avatar_url = first_url(owner.avatar_thumb),
            .stream_url = room.stream_url ? choose_stream(*room.stream_url, quality, route) : "",
            .is_live = is_live,
            .status_text = is_live ? "房间状态显示直播中" : "房间状态显示下播"};
}

/// A reply without room data is an error, but for the one by which Douyin says that the show is over.
Result<RoomInfo> read_other_reply(std::string_view body, std::string_view room_id, const std::string& fault) {
    if (const auto json = platform::parse_json(body);
        json && member(member(*json, "data"), "message") == "room has finished")
        return RoomInfo{.room_id = std::string(room_id), .status_text = "room has finished 明确下播"};
    return fail("解析 API 响应失败: {} (响应: {})", fault, platform::first_characters(body, excerpt_characters));
}

}  // namespace

StreamRoute stream_route(std::string_view proxy_setting) {
    return proxy_setting.empty() ? StreamRoute::direct : StreamRoute::proxy;
}

Result<RoomInfo> parse_room_response(std::string_view body, std::string_view room_id, Quality quality,
                                     StreamRoute route) {
    const auto json = parse_strictly(body, unique_members);
    if (!json) return read_other_reply(body, room_id, json.error());
    ApiData rooms;
    if (const auto read = read_record(*json, "ApiResponse", {{"data", rooms, required}}); !read)
        return read_other_reply(body, room_id, read.error());
    if (rooms.data.empty()) return fail("API 返回的房间数据为空，直播间可能不存在");
    return describe(rooms.data.front(), room_id, quality, route);
}

bool is_stream_address(std::string_view address, StreamRoute route) {
    // A URL parser would skip blanks and tabs in the scheme; FFmpeg would take such a text for a file's name.
    const std::size_t end = address.find("://");
    const std::string scheme = platform::ascii_lower(address.substr(0, end));
    const bool is_rtmp = scheme == "rtmp" || scheme == "rtmps";
    return end != address.npos && (scheme == "http" || scheme == "https" || (is_rtmp && route == StreamRoute::direct));
}

}  // namespace reelkeeper
