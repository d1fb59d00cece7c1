/*
 * Finds the room id in pasted text and builds the addresses that use it. The host it searches for
 * is derived from the site root, so both directions agree.
 */
#include "douyin/link.h"

#include "platform/text.h"
#include "platform/url.h"

namespace reelkeeper {
namespace {

// The last slash of the root is the second one after "https:", which leaves live.douyin.com.
constexpr std::string_view live_host = site_root.substr(site_root.rfind('/') + 1);
constexpr std::string_view short_link_host = "v.douyin.com";

}  // namespace

Result<std::string> parse_room_id(std::string_view link) {
    link = platform::trim(link);
    if (const std::size_t host = link.find(live_host); host != link.npos) {
        // From live.douyin.com/123?from=x this takes "/123?from=x", the next step strips the
        // slash, and the cut at "?" leaves 123.
        std::string_view id = link.substr(host + live_host.size());
        id = platform::trim(id.substr(0, id.find(live_host)), "/");
        id = id.substr(0, id.find_first_of("?/"));
        // With an empty id the link falls through to the errors below.
        if (!id.empty()) return std::string(id);
    }
    if (link.contains(short_link_host)) return fail("暂不支持短链接，请复制完整的直播间链接 ({}/...)", live_host);
    return fail("无法解析直播间ID，请输入 {} 格式的链接", live_host);
}

std::string room_link(std::string_view room_id) {
    return fmt::format("{}/{}", site_root, room_id);
}

// parse_room_id does not stop at "#", so 123#top arrives whole and is sent as 123. An id of 12&a=1
// is sent as 12%26a%3D1.
std::string room_enter_url(std::string_view room_id) {
    // The id is pasted text: it may end in the link's fragment, and must not add parameters of its own.
    return fmt::format(
        "{}/webcast/room/web/enter/?aid=6383&app_name=douyin_web&live_id=1&device_platform=web&language=zh-CN"
        "&enter_from=web_live&cookie_enabled=true&browser_language=zh-CN&browser_platform=Win32&browser_name=Chrome"
        "&browser_version=120&web_rid={}",
        site_root, platform::percent_encode(room_id.substr(0, room_id.find('#'))));
}

}  // namespace reelkeeper
