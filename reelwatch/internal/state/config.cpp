/*
 * Checks the settings and derives the default folders. `Validate` goes from the proxy through
 * splitting to the remaining fields and returns at the first mistake, so the order of the checks
 * decides which message the user sees. `Defaults` builds the recording folder on top of
 * `DefaultDirectory`, which works from the program's own location.
 */
#include "state/config.h"

#include <fmt/format.h>

#include "platform/environment.h"
#include "platform/text.h"

namespace reelwatch::state {
namespace {

using fault::Fail;

bool within(std::int64_t value, std::int64_t least, std::int64_t most) {
    return value >= least && value <= most;
}

fault::Result<void> validateSplitting(const Config& config) {
    if (!within(config.SplitMinutes, 0, MaxSplitMinutes)) {
        return Fail(fmt::format("recording split interval must be between 0 and {} minutes", MaxSplitMinutes));
    }
    // Zero means off and skips the range: 0 and 1'000'000 pass, 999'999 is refused.
    if (config.SplitBytes != 0 && !within(config.SplitBytes, 1'000'000, 1'000'000'000'000)) {
        return Fail("recording split size must be between 1 MB and 1000 GB");
    }
    if (config.SplitMinutes > 0 && config.SplitBytes > 0) {
        return Fail("choose either duration or file size for recording splitting");
    }
    if (const std::string& unit = config.SplitSizeUnit; !unit.empty() && unit != "MB" && unit != "GB") {
        return Fail("choose MB or GB for the recording split size");
    }
    return {};
}

}  // namespace

fault::Result<void> Config::Validate() const {
    TRY(Proxy.Validate());
    TRY(validateSplitting(*this));
    if (Theme != "system" && Theme != "dark" && Theme != "light") {
        return Fail("choose System, Dark, or Light appearance");
    }
    if (platform::trim(RecordingPath).empty()) return Fail("choose a recording folder");
    if (!within(PollSeconds, 10, 1800)) return Fail("normal interval must be between 10 and 1800 seconds");
    // The lower bound is the normal interval, already checked above: with 75, a value of 74 fails
    // and 75 passes.
    if (!within(ColdSeconds, PollSeconds, 7200)) {
        return Fail("low-priority interval must be at least the normal interval and at most 7200 seconds");
    }
    if (!within(RequestDelaySeconds, 1, 30)) return Fail("request delay must be between 1 and 30 seconds");
    return {};
}

fault::Result<platform::Path> DefaultDirectory() {
    TRY_ASSIGN(const platform::Path program, platform::program_path());
    // A program at `apps/reel/run` gives `apps/用户数据`, then the user's name and `TikTok`. An
    // unknown name becomes empty text instead of an error.
    return program.parent().parent() / "用户数据" / platform::user_name().value_or("") / "TikTok";
}

Config Defaults() {
    return {.RecordingPath = (DefaultDirectory().value_or(platform::Path()) / "Recordings").text()};
}

}  // namespace reelwatch::state
