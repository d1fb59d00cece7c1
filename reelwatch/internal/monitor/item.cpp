/*
 * Keeps one streamer's schedule and words it for the user. `due` drives the polling and
 * `row.NextCheck` is its wall-clock image, so both are set and cleared together here.
 */
#include "monitor/item.h"

#include <fmt/format.h>

#include <algorithm>

namespace reelwatch::monitor {
namespace {

using namespace std::chrono_literals;

/// "5s", "1m30s", "1h0m5s".
std::string spanText(std::chrono::seconds span) {
    const std::chrono::hh_mm_ss parts(span);
    // The conditions test the whole span, not the part, which keeps the "0m" in "1h0m5s".
    return (span >= 1h ? fmt::format("{}h", parts.hours().count()) : "") +
           (span >= 1min ? fmt::format("{}m", parts.minutes().count()) : "") +
           fmt::format("{}s", parts.seconds().count());
}

}  // namespace

std::chrono::seconds item::interval(const state::Config& settings) const {
    return std::chrono::seconds(row.Streamer.LowPriority ? settings.ColdSeconds : settings.PollSeconds);
}

void item::checkAt(platform::Instant instant) {
    due = instant;
    row.NextCheck = clock.wall() + (instant - clock.now());
}

void item::queueCheck() {
    // Without a `retryAfter` the minimum instant loses the comparison, and the check is due now.
    checkAt(std::max(clock.now(), retryAfter.value_or(platform::Instant::min())));
}

void item::unschedule() {
    due.reset();
    row.NextCheck.reset();
}

void item::stop() {
    if (handle) row.Status = Status::finalizing;
    if (recordCancel) recordCancel->request_stop();
}

std::string item::nextCheckMessage(const state::Config& settings) const {
    if (!settings.PollingEnabled) return "Polling is disabled.";
    if (row.Streamer.Paused) return "Monitoring is paused.";
    const platform::Instant now = clock.now();
    // Adding 500ms before the floor rounds to the nearest second: 4.6s gives "5s". An overdue or
    // missing `due` still reads "1s".
    const std::string wait =
        spanText(std::max(std::chrono::floor<std::chrono::seconds>(due.value_or(now) - now + 500ms), 1s));
    if (!recoveryUntil) return fmt::format("Next check queued in {}; the request queue may add a delay.", wait);
    return fmt::format(
        "Checking for a resumed stream in {}; recovery checks are limited to {}. The request queue may add a delay.",
        wait, spanText(reconnectWindow));
}

}  // namespace reelwatch::monitor
