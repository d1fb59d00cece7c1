#pragma once

#include <string>
#include <string_view>

#include "fault/error.h"

// What the user types or pastes, turned into the forms that are stored and sent. The errors are worded for the user.

namespace reelwatch::tiktok {

/// A user name, with or without "@", or a profile or live link, as a streamer id: the name in lower case.
[[nodiscard]] fault::Result<std::string> ParseID(std::string_view text);

/// A bare session value, a Cookie header or a JSON object, as a Cookie header sorted by name. Blank text gives an
/// empty one, which means no session.
[[nodiscard]] fault::Result<std::string> ParseCookie(std::string_view text);

}  // namespace reelwatch::tiktok
