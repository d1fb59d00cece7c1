/*
 * Works out when each room may next be checked, from the user's interval and two separate rows of
 * failures. Failed checks and failed recordings each lengthen their own wait, while an ordinary
 * schedule or an immediate check replaces the room's whole entry. The start and stop marks measure
 * a recording, to tell whether it ends the row of failed ones.
 */
#include "automation/pacing.h"

#include <algorithm>

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;

constexpr seconds longest_span = 10 * 365 * 24h;
constexpr seconds longest_back_off = 15min;
constexpr seconds rate_limit_wait = 30min;
constexpr int most_doublings = 10;

/// Counts one more failure in `streak`.
seconds back_off(int& streak, std::uint64_t base_secs) {
    // The cap keeps the shift at 1024 or less. With a base of 60 seconds the waits are 120, 240,
    // 480 and then 900.
    streak = std::min(streak + 1, most_doublings);
    return std::min(setting_span(base_secs) * (1 << streak), longest_back_off);
}

}  // namespace

seconds setting_span(std::uint64_t count, seconds unit) {
    // The count is capped before the cast and the product, so neither can overflow; in hours the
    // cap is 87,600.
    return unit * static_cast<std::int64_t>(std::min(count, static_cast<std::uint64_t>(longest_span / unit)));
}

std::optional<platform::Instant> AutoCheckPacer::due_since(Id room_id) const {
    const auto entries = entries_.lock();
    const auto found = entries->find(room_id);
    // The earliest instant there is, so an unknown room counts as due longer than one with an
    // entry.
    if (found == entries->end()) return platform::Instant::min();
    if (found->second.next_check_at > clock_.now()) return std::nullopt;
    return found->second.next_check_at;
}

void AutoCheckPacer::schedule_next_check(Id room_id, std::uint64_t base_secs) {
    const seconds base = setting_span(base_secs);
    // With a base of 60 the remainder is taken by 7, so room 10 waits 63 seconds. Adding 1 keeps
    // the divisor above zero for a base under 10.
    const seconds spread(std::abs(room_id % (base.count() / 10 + 1)));
    (*entries_.lock())[room_id] = {clock_.now() + base + spread};
}

void AutoCheckPacer::check_room_now(Id room_id) {
    (*entries_.lock())[room_id] = {clock_.now()};
}

seconds AutoCheckPacer::schedule_check_after_error(Id room_id, std::uint64_t base_secs, bool rate_limited) {
    const auto entries = entries_.lock();
    AutoPacingEntry& entry = (*entries)[room_id];
    // The streak grows under a rate limit too, so a later ordinary error waits longer.
    const seconds usual = back_off(entry.check_error_streak, base_secs);
    const seconds delay = rate_limited ? rate_limit_wait : usual;
    entry.next_check_at = clock_.now() + delay;
    entry.started_at.reset();
    return delay;
}

seconds AutoCheckPacer::record_auto_recording_failure(Id room_id, std::uint64_t base_secs) {
    const auto entries = entries_.lock();
    AutoPacingEntry& entry = (*entries)[room_id];
    const seconds delay = back_off(entry.recording_failure_streak, base_secs);
    entry.next_check_at = clock_.now() + delay;
    return delay;
}

void AutoCheckPacer::mark_auto_recording_started(Id room_id) {
    const auto entries = entries_.lock();
    // An existing entry is kept, and with it the row of failed recordings, which a mere start does
    // not end.
    AutoPacingEntry& entry = entries->try_emplace(room_id, AutoPacingEntry{clock_.now()}).first->second;
    entry.check_error_streak = 0;
    entry.started_at = clock_.now();
}

void AutoCheckPacer::mark_auto_recording_stopped(Id room_id) {
    const auto entries = entries_.lock();
    const auto found = entries->find(room_id);
    if (found == entries->end()) return;
    // Taking the start time out means that a second stop finds nothing to measure. Call this
    // before record_auto_recording_failure: the other order would wipe the failure just counted.
    const auto started_at = std::exchange(found->second.started_at, std::nullopt);
    if (started_at && clock_.now() - *started_at >= 1min) found->second.recording_failure_streak = 0;
}

}  // namespace reelkeeper
