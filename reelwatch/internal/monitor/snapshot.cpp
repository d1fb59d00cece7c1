/*
 * Gives each status the words that the user sees.
 */
#include "monitor/snapshot.h"

#include <algorithm>

namespace reelwatch::monitor {

std::string_view Text(Status status) {
    static constexpr std::pair<Status, std::string_view> words[] = {
        {Status::waiting, "Waiting"},
        {Status::checking, "Checking"},
        {Status::starting, "Starting"},
        {Status::recording, "Recording"},
        {Status::finalizing, "Finalizing"},
        {Status::live, "Live"},
        {Status::offline, "Offline"},
        {Status::reconnecting, "Reconnecting"},
        {Status::monitoringPaused, "Monitoring paused"},
        {Status::needsAttention, "Needs attention"},
        {Status::accessNeeded, "Live · access needed"},
    };
    // The result is dereferenced without a test for the end, so the table must hold a row for
    // every `Status`; add one along with any new enumerator.
    return std::ranges::find(words, status, &std::pair<Status, std::string_view>::first)->second;
}

}  // namespace reelwatch::monitor
