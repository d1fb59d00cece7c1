#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "store/result.h"
#include "store/settings.h"

namespace reelkeeper {

struct UpdateInfo {
    std::string current_version;
    std::string latest_version;
    std::string release_url;
};

void to_json(nlohmann::ordered_json& json, const UpdateInfo& info);

/// The version that a release's `tag` names, if it is a semantic version, no pre-release, and newer than `current`.
[[nodiscard]] std::optional<std::string> newer_version(std::string_view tag, std::string_view current);

/// Asks GitHub for `owner`'s latest release, and returns it if it is newer. Nothing is sent unless the user wants
/// notices and there is an owner.
[[nodiscard]] Result<std::optional<UpdateInfo>> fetch_update(std::string_view owner, const AppSettings& settings,
                                                             platform::Clock& clock, std::stop_token stop = {});

}  // namespace reelkeeper
