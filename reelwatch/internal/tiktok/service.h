#pragma once

#include <string>

#include "fault/error.h"

// Where TikTok is, and the ways in which it says no.

namespace reelwatch::tiktok {

inline constexpr char BareDomain[] = "tiktok.com";
inline constexpr char WebHost[] = "www.tiktok.com";
inline constexpr char WebEndpoint[] = "https://www.tiktok.com";
inline constexpr char WebcastEndpoint[] = "https://webcast.tiktok.com";
inline constexpr char UserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/141.0.0.0 Safari/537.36";

/// Origins without a trailing slash.
struct Endpoints {
    std::string base = WebEndpoint;
    std::string webcast = WebcastEndpoint;
};

inline const fault::Error ErrRateLimited("TikTok is limiting requests from this connection");
inline const fault::Error ErrAccessRequired("TikTok requires a valid account or permission to watch this live");
inline const fault::Error ErrUnexpectedResponse(
    "TikTok returned an unexpected response; this check could not be completed");
inline const fault::Error ErrAccountNotFound("TikTok account was not found or has never hosted a live");
inline const fault::Error ErrSessionExpired(
    "TikTok session is expired or could not be verified; sign in again and copy a fresh sessionid value");
inline const fault::Error ErrPlaybackWithheld(
    "streamer is live, but TikTok withheld playback URLs; check the saved session, account permissions, or regional "
    "restrictions");

}  // namespace reelwatch::tiktok
