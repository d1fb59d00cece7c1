#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Duration = std::chrono::nanoseconds;
/// A moment of the calendar. The user may set that clock, so measure spans with `Instant`.
using Time = std::chrono::time_point<std::chrono::system_clock, Duration>;
/// A moment of the clock that only runs forward.
using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

/// Dates outside 1824 to 2116 are read as these two, so that the difference of any two times can be held.
inline constexpr Time earliest_time{Duration::min() / 2 + std::chrono::seconds(1)};
inline constexpr Time latest_time{Duration::max() / 2 - std::chrono::seconds(1)};

/// A date and a time of day, as a wall calendar and clock show them.
struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    auto operator<=>(const CivilTime&) const = default;
};

/// How far the local clock is ahead of UTC at `time`.
[[nodiscard]] std::chrono::seconds local_offset(Time time);

[[nodiscard]] CivilTime to_utc(Time time);
[[nodiscard]] CivilTime to_local(Time time);
/// Nothing if there is no such date or time of day.
[[nodiscard]] std::optional<Time> from_utc(const CivilTime& civil);
/// Likewise, and nothing for a time that the local clock skips. Of one that it repeats, the earlier.
[[nodiscard]] std::optional<Time> from_local(const CivilTime& civil);

/// Fills in %Y, %m, %d, %H, %M and %S; the rest of `pattern` is copied.
[[nodiscard]] std::string format_time(const CivilTime& civil, std::string_view pattern);

/// How an RFC 3339 text is written.
struct Rfc3339 {
    enum class Zone { utc, local } zone = Zone::utc;
    /// The digits after the seconds: none; 3 always; 0, 3, 6 or 9; or as few as hold the value.
    enum class Fraction { none, milliseconds, groups, shortest } fraction = Fraction::groups;
    /// How an offset of zero is written: "Z" or "+00:00".
    enum class Zero { letter, digits } zero = Zero::letter;
};

[[nodiscard]] std::string format_rfc3339(Time time, Rfc3339 form = {});
[[nodiscard]] std::optional<Time> parse_rfc3339(std::string_view text);

}  // namespace platform
