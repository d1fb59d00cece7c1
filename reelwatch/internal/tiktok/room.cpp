#include "tiktok/room.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "json/fields.h"
#include "platform/text.h"
#include "platform/url.h"
#include "tiktok/service.h"

namespace reelwatch::tiktok {
namespace {

using json::Fields;
using maybeCode = std::optional<std::int64_t>;

constexpr std::int64_t codeNotLive = 30003;
constexpr std::int64_t roomLive = 2;
constexpr std::int64_t roomPaused = 3;
constexpr std::int64_t roomEnded = 4;

constexpr std::pair<std::string_view, int> qualityRanks[] = {
    {"origin", 100}, {"origion", 100}, {"uhd_60", 90}, {"uhd", 80}, {"full_hd1", 80}, {"hd_60", 70},
    {"hd", 60},      {"hd1", 60},      {"sd", 40},     {"sd2", 40}, {"ld", 20},       {"sd1", 20},
};

int rank(std::string_view quality) {
    for (const auto& [name, value] : qualityRanks) {
        if (platform::equal_ignoring_ascii_case(name, quality)) return value;
    }
    return 0;
}

/// Best first, each address once.
std::vector<Source> ordered(std::vector<Source> sources) {
    const auto merit = [](const Source& source) {
        // The server's numbers can be anything, and their product need not fit an integer.
        const double area = static_cast<double>(source.Width) * static_cast<double>(source.Height);
        return std::tuple(rank(source.Quality), area, source.Bitrate);
    };
    std::ranges::stable_sort(sources, [&](const Source& a, const Source& b) {
        return merit(a) != merit(b) ? merit(a) > merit(b) : a.URL < b.URL;
    });
    std::set<std::string> seen;
    std::erase_if(sources, [&](const Source& source) { return !seen.insert(source.URL).second; });
    return sources;
}

/// `bare` with what its parameters tell, if they can be read.
Source described(const Source& bare, std::string_view parameters) {
    Source source = bare;
    std::string otherCodec;
    std::string resolution;
    const auto decoded = json::Decode(parameters, [&](const Fields& fields) {
        fields.Read("VCodec", source.Codec);
        fields.Read("v_codec", otherCodec);
        fields.Read("resolution", resolution);
        fields.Read("vbitrate", source.Bitrate);
    });
    if (!decoded) return bare;
    if (source.Codec.empty()) source.Codec = otherCodec;
    resolution = platform::ascii_lower(resolution);
    if (const auto sides = platform::split(resolution, 'x'); sides.size() == 2) {
        source.Width = platform::parse_integer<std::int64_t>(sides[0]).value_or(0);
        source.Height = platform::parse_integer<std::int64_t>(sides[1]).value_or(0);
    }
    return source;
}

/// Adds the sources of the stream table in `holder`, which is JSON inside a string.
void parseSDK(const Fields& holder, std::vector<Source>& sources) {
    std::string table;
    holder["pull_data"].Read("stream_data", table);
    std::vector<Source> found;
    const auto decoded = json::Decode(table, [&](const Fields& fields) {
        for (const auto& [quality, entry] : fields["data"].Members()) {
            Source source{.Quality = quality};
            std::string parameters;
            entry["main"].Read("flv", source.URL);
            entry["main"].Read("sdk_params", parameters);
            const bool audioOnly = quality == "ao";
            if (!audioOnly && validMediaURL(source.URL)) found.push_back(described(source, parameters));
        }
    });
    if (decoded) sources.insert(sources.end(), found.begin(), found.end());
}

std::vector<Source> webcastSources(const Fields& urls) {
    std::vector<Source> sources;
    parseSDK(urls["live_core_sdk_data"], sources);
    std::map<std::string, std::string> byQuality;
    urls.Read("flv_pull_url", byQuality);
    for (const auto& [quality, url] : byQuality) {
        if (validMediaURL(url)) sources.push_back({url, platform::ascii_lower(quality)});
    }
    std::string origin;
    urls.Read("rtmp_pull_url", origin);
    if (validMediaURL(origin)) sources.push_back({origin, "origin"});
    return sources;
}

fault::Error statusError(maybeCode code) {
    if (!code) return ErrUnexpectedResponse;
    if (code == 8 || code == 20003 || code == 4003110) return ErrAccessRequired;
    if (code == 10202 || code == 19881007) return ErrAccountNotFound;
    return fault::Annotate("", ErrUnexpectedResponse, fmt::format(" (API code {})", *code));
}

/// `prompted` tells that TikTok shows a notice in place of the stream.
Lookup byRoomStatus(Stream stream, maybeCode status, std::vector<Source> sources, bool prompted) {
    if (!status) return {stream, prompted ? ErrAccessRequired : ErrUnexpectedResponse};
    if (status == roomPaused || status == roomEnded) return {stream};
    if (status != roomLive) {
        return {stream, fault::Annotate("", ErrUnexpectedResponse, fmt::format(" (room status {})", *status))};
    }
    stream.Live = true;
    stream.Sources = ordered(std::move(sources));
    if (stream.Sources.empty()) return {stream, prompted ? ErrAccessRequired : ErrPlaybackWithheld};
    return {stream};
}

}  // namespace

bool validMediaURL(std::string_view text) {
    const auto url = platform::Url::parse(text);
    return url && url->scheme == "https" && !url->has_credentials() &&
           platform::ascii_lower(url->path).ends_with(".flv");
}

Lookup readWebResponse(const Fields& reply) {
    std::string message;
    maybeCode code;
    reply.Read("message", message);
    reply.Read("statusCode", code);

    Stream stream;
    const Fields user = reply["data"]["user"];
    user.Read("roomId", stream.RoomID);
    user.Read("nickname", stream.Name);
    user.Read("avatarLarger", stream.Avatar);

    maybeCode status;
    std::vector<Source> sources;
    const Fields room = reply["data"]["liveRoom"];
    room.Read("status", status);
    parseSDK(room["streamData"], sources);
    parseSDK(room["hevcStreamData"], sources);

    if (message == "user_not_found") return {{}, ErrAccountNotFound};
    if (code != 0) return {{}, statusError(code)};
    return byRoomStatus(std::move(stream), status, std::move(sources), false);
}

Lookup readRoomResponse(const Fields& reply) {
    maybeCode code;
    reply.Read("status_code", code);

    Stream stream;
    maybeCode status;
    std::vector<std::string> avatars;
    const Fields room = reply["data"];
    room.Read("status", status);
    room.Read("id_str", stream.RoomID);
    room["owner"].Read("nickname", stream.Name);
    room["owner"]["avatar_thumb"].Read("url_list", avatars);
    if (!avatars.empty()) stream.Avatar = avatars.front();
    std::vector<Source> sources = webcastSources(room["stream_url"]);

    if (code == codeNotLive) return {};
    if (code != 0) return {{}, statusError(code)};
    return byRoomStatus(std::move(stream), status, std::move(sources), room.Has("prompts"));
}

Lookup merge(Lookup web, Lookup fallback) {
    const bool webDenied = web.Err->Is(ErrAccessRequired);
    if (!fallback.Err) return !fallback.Stream.Live && (web.Stream.Live || webDenied) ? web : fallback;

    const Stream& stream = fallback.Stream.Live ? fallback.Stream : web.Stream;
    if (fallback.Err->Is(ErrRateLimited)) return {stream, fallback.Err};
    if (webDenied || fallback.Err->Is(ErrAccessRequired)) {
        return {stream, fault::Wrap(ErrAccessRequired.text(), fault::Join({web.Err, fallback.Err}))};
    }
    if (!stream.Live) return web;
    return {stream, fault::Wrap(ErrPlaybackWithheld.text(), fault::Join({ErrPlaybackWithheld, web.Err, fallback.Err}))};
}

}  // namespace reelwatch::tiktok
