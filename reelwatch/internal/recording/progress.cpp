/*
 * Turns FFmpeg's key=value progress lines into a Progress value, and phases into display text.
 * parseProgress takes one line at a time and gathers speed and time in the caller's Progress, so
 * both are in place when the closing "progress" line makes it return true.
 */
#include "recording/progress.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/text.h"

namespace reelwatch::recording {
namespace {

// Text uses the row it finds without checking that there is one, so a new Phase needs a row here.
constexpr std::pair<Phase, std::string_view> phaseNames[] = {
    {Phase::none, ""},
    {Phase::preparingConversion, "Preparing conversion"},
    {Phase::preparingRepair, "Preparing repair"},
    {Phase::creating, "Creating MP4"},
    {Phase::verifying, "Verifying MP4"},
    {Phase::preparingRecovery, "Preparing recovery"},
    {Phase::encoding, "Encoding MP4"},
    {Phase::applyingOptions, "Applying options"},
    {Phase::repairing, "Repairing MP4"},
    {Phase::saving, "Saving MP4"},
    {Phase::converting, "Converting to MP4"},
    {Phase::canceling, "Canceling conversion"},
    {Phase::finishing, "Finishing conversion"},
};

void readSpeed(std::string_view value, Progress& progress) {
    if (value.ends_with('x')) value.remove_suffix(1);
    double speed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), speed);
    // The whole text has to be a finite number from zero up: "1.5x" gives 1.5, while "N/A" leaves
    // the last speed as it was.
    if (error == std::errc() && end == value.data() + value.size() && std::isfinite(speed) && speed >= 0) {
        progress.Speed = speed;
    }
}

void readMediaTime(std::string_view value, Progress& progress) {
    using std::chrono::microseconds;
    const microseconds time(platform::parse_integer<std::int64_t>(value).value_or(0));
    // Compared in microseconds, before a conversion to Duration could overflow.
    if (time.count() < 0 || time > std::chrono::duration_cast<microseconds>(platform::Duration::max())) return;
    // Text that is no number counts as 0 above, so it cannot pull the time back.
    progress.MediaTime = std::max<platform::Duration>(progress.MediaTime, time);
}

}  // namespace

std::string_view Text(Phase phase) {
    return std::ranges::find(phaseNames, phase, &std::pair<Phase, std::string_view>::first)->second;
}

bool parseProgress(std::string_view line, Progress& progress) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = platform::trim(line.substr(0, equals));
    const std::string_view value = platform::trim(line.substr(equals + 1));
    if (key == "speed") readSpeed(value, progress);
    if (key == "out_time_us") readMediaTime(value, progress);
    return key == "progress" && (value == "continue" || value == "end");
}

}  // namespace reelwatch::recording
