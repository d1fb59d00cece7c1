/*
 * Finds out whether GitHub has a newer release than the running program. `fetch_update` sends the
 * request and reads the reply through `read_release`, and `newer_version` decides by comparing
 * parsed versions. Having nothing to report is a success with an empty optional; errors are kept
 * for a bad proxy setting, a failed request or an unusable reply.
 */
#include "commands/updater.h"

#include <algorithm>
#include <array>

#include "douyin/proxy.h"
#include "douyin/query_error.h"
#include "platform/text.h"
#include "store/json.h"
#include "store/version.h"

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;

// 4,194,304 bytes, the limit given to `read_all` so that an oversized reply cannot fill the
// memory.
constexpr std::size_t largest_reply = 4 * 1024 * 1024;

// Compared member by member in this order, so the numbers decide first: 1.10.0 is above 1.9.9.
// With equal numbers a version with build metadata ranks above one without, and two with different
// metadata are equal.
struct Version {
    std::array<std::uint64_t, 3> numbers{};
    bool has_build = false;
    auto operator<=>(const Version&) const = default;
};

// The flags start as false and may be missing from the reply; the tag must be there.
struct GitHubRelease {
    std::string tag_name;
    bool draft = false;
    bool prerelease = false;
};

bool is_identifier(std::string_view text) {
    const auto is_allowed = [](char c) {
        return platform::is_ascii_letter(c) || platform::is_ascii_digit(c) || c == '-';
    };
    // The test for emptiness matters, because `all_of` is true for an empty text.
    return !text.empty() && std::ranges::all_of(text, is_allowed);
}

/// Nothing for a pre-release either.
std::optional<Version> parse_version(std::string_view text) {
    // The build part is cut off first, as it may contain dots and hyphens that would upset the
    // split into three numbers.
    const std::size_t plus = text.find('+');
    Version version{.has_build = plus != text.npos};
    if (version.has_build && !std::ranges::all_of(platform::split(text.substr(plus + 1), '.'), is_identifier))
        return std::nullopt;

    // This is also where a pre-release drops out: "1.2.3-beta" leaves "3-beta", which is no
    // number, and "1.2.3-beta.1" has four pieces.
    const auto pieces = platform::split(text.substr(0, plus), '.');
    if (pieces.size() != version.numbers.size()) return std::nullopt;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const auto number = platform::parse_integer<std::uint64_t>(pieces[index]);
        // Printing the number again catches spellings that parse but are not canonical: "01" comes
        // back as "1" and is refused.
        if (!number || std::to_string(*number) != pieces[index]) return std::nullopt;
        version.numbers[index] = *number;
    }
    return version;
}

Result<GitHubRelease> read_release(platform::HttpResponse& reply) {
    TRY_ASSIGN(const std::string body, plainly(platform::read_all(reply, largest_reply)));
    TRY_ASSIGN(const Json json, plainly(platform::parse_json(body)));
    GitHubRelease release;
    TRY(read_record(
        json, "GitHubRelease",
        {{"tag_name", release.tag_name, required}, {"draft", release.draft}, {"prerelease", release.prerelease}}));
    return release;
}

}  // namespace

void to_json(OrderedJson& json, const UpdateInfo& info) {
    json["current_version"] = info.current_version;
    json["latest_version"] = info.latest_version;
    json["release_url"] = info.release_url;
}

std::optional<std::string> newer_version(std::string_view tag, std::string_view current) {
    tag = platform::trim(tag);
    if (tag.starts_with('v') || tag.starts_with('V')) tag.remove_prefix(1);
    // An empty optional sorts below every version, so a tag that does not parse is never newer,
    // while a valid tag beats a `current` that does not parse. With "v1.4.0" against "1.3.9" the
    // result is "1.4.0"; equal versions give nothing.
    if (parse_version(tag) <= parse_version(current)) return std::nullopt;
    return std::string(tag);
}

Result<std::optional<UpdateInfo>> fetch_update(std::string_view owner, const AppSettings& settings,
                                               platform::Clock& clock, std::stop_token stop) {
    if (!settings.notify_updates || owner.empty()) return std::nullopt;
    // Five seconds to connect and ten in all, so a dead network does not hold the command for
    // long.
    platform::HttpOptions options{.connect_limit = 5s, .total_limit = 10s, .clock = &clock};
    TRY_ASSIGN(options.proxy, explain("更新检查代理配置无效: {}", read_proxy_setting(settings.proxy)));

    const std::string page = fmt::format("https://github.com/{}/reelkeeper", owner);
    const std::string feed = fmt::format("https://api.github.com/repos/{}/reelkeeper/releases/latest", owner);
    const platform::Headers headers{{"User-Agent", fmt::format("reelkeeper/{} (+{})", program_version(), page)},
                                    {"Accept", "application/vnd.github+json"},
                                    {"X-GitHub-Api-Version", "2022-11-28"}};
    TRY_ASSIGN(auto reply, explain("请求 GitHub 最新版本失败: {}",
                                   platform::HttpClient(options).get(feed, headers, std::move(stop))));
    // GitHub answers this way when there is no published release, which is no error here.
    if (reply.status() == 404) return std::nullopt;
    if (!is_success(reply.status())) return fail("GitHub 最新版本接口返回 HTTP {}", describe_status(reply.status()));

    TRY_ASSIGN(const GitHubRelease release, explain("解析 GitHub 最新版本失败: {}", read_release(reply)));
    const auto latest = newer_version(release.tag_name, program_version());
    if (release.draft || release.prerelease || !latest) return std::nullopt;
    // The link is built from the owner and not taken from the reply.
    return UpdateInfo{std::string(program_version()), *latest, page + "/releases/latest"};
}

}  // namespace reelkeeper
