#pragma once

#include <chrono>
#include <cstdint>

#include "platform/time.h"
#include "store/records.h"
#include "store/result.h"

// When a room is watched: continuously, or in a window of `hours` that the user or the daily time opens. All of this
// changes the record only; the caller saves it.

namespace reelkeeper {

/// The form of a room's window end and retry time.
[[nodiscard]] std::string format_room_time(platform::Time time);
/// False for a time that is absent or unreadable.
[[nodiscard]] bool lies_ahead(const OptionalText& time, platform::Time now);

/// Whether monitoring is on and, unless it is continuous, within its window.
[[nodiscard]] bool is_monitored(const LiveRoom& room, platform::Time now);
/// Whether that still holds for a room of which a check saw `revision`.
[[nodiscard]] bool auto_record_still_armed(std::optional<std::int64_t> revision, const LiveRoom& room,
                                           platform::Time now);

/// Switches monitoring on with a fresh window, or off. Either way the last failure is forgotten.
void start_auto_monitoring(LiveRoom& room, std::uint64_t hours, platform::Time now);
void stop_auto_monitoring(LiveRoom& room);

void schedule_auto_retry(LiveRoom& room, std::chrono::seconds delay, std::string error, platform::Time now);
void clear_auto_retry(LiveRoom& room);

enum class ScheduleTickResult { nothing, triggered, expired };

/// Fires the daily time, once per local day, or else closes a window that has ended while the room is not `busy`.
ScheduleTickResult tick_auto_schedule(LiveRoom& room, bool busy, std::uint64_t hours, platform::Time now);

/// A daily time that has passed today first fires tomorrow.
[[nodiscard]] Result<void> apply_auto_schedule_config(LiveRoom& room, AutoMonitorMode mode,
                                                      const OptionalText& daily_time, std::uint64_t hours,
                                                      platform::Time now);

/// Brings a room up to date with the time during which the program did not run.
void normalize_auto_room(LiveRoom& room, std::uint64_t hours, platform::Time now);

}  // namespace reelkeeper
