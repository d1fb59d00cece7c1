#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ffmpeg/install.h"
#include "monitor/snapshot.h"
#include "platform/time.h"
#include "state/config.h"

// How times, sizes and progress are worded.

namespace reelwatch::app {

inline constexpr char noValue[] = "—";

/// In local time, to the second.
[[nodiscard]] std::string timestamp(const std::optional<platform::Time>& time);
/// To the second, and from an hour on to the minute.
[[nodiscard]] std::string duration(platform::Duration span);
[[nodiscard]] std::string bytesLabel(std::int64_t bytes);

enum class counting { up, down };

/// How soon a running clock that now shows `duration(span)` must be drawn again; nothing once it has run down.
[[nodiscard]] std::optional<platform::Duration> refreshClock(platform::Duration span, counting direction);

[[nodiscard]] std::string conversionStatus(const monitor::ProcessingState& job);
[[nodiscard]] std::string conversionDetails(platform::Time now, const monitor::ProcessingState& job);

[[nodiscard]] std::string downloadProgress(const ffmpeg::Progress& progress);
[[nodiscard]] std::string queueEstimate(const state::Config& config, int queueTargets);

}  // namespace reelwatch::app
