#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/time.h"

namespace reelwatch::state {

/// The size of an FLV file that holds nothing but its header.
inline constexpr std::int64_t EmptyRecordingSize = 13;

/// A followed TikTok account.
struct Streamer {
    std::string ID{};
    std::string Name{};        ///< As TikTok last reported it.
    std::string CustomName{};  ///< As the user gave it.
    std::string Avatar{};
    bool Paused = false;           ///< Not checked.
    bool RecordingPaused = false;  ///< Checked, but not recorded.
    bool LowPriority = false;
    std::optional<platform::Time> AddedAt{};
    std::optional<platform::Time> LastRecordedAt{};

    [[nodiscard]] const std::string& DisplayName() const {
        return !CustomName.empty() ? CustomName : !Name.empty() ? Name : ID;
    }

    bool operator==(const Streamer&) const = default;
};

/// One raw FLV file in the history: a whole capture, or one clip of it.
struct Recording {
    std::string ID{};
    std::string StreamerID{};
    std::string Name{};
    platform::Path Path{};
    std::optional<platform::Time> StartedAt{};
    std::optional<platform::Time> EndedAt{};  ///< Not set while the capture runs.
    std::int64_t Bytes = 0;
    std::string Error{};  ///< Why the capture or its conversion failed.
    platform::Path ProcessedPath{};
    bool RawDeleted = false;

    [[nodiscard]] bool Finished() const { return EndedAt.has_value(); }

    bool operator==(const Recording&) const = default;
};

/// The whole of data.json.
struct Data {
    std::int64_t Version = 1;
    std::vector<Streamer> Streamers{};    ///< In the order of adding.
    std::vector<Recording> Recordings{};  ///< In the order of starting.

    bool operator==(const Data&) const = default;
};

}  // namespace reelwatch::state
