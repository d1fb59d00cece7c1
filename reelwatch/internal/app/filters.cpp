/*
 * Picks and orders the rows of the streamer, log and recording tables. Each public function first
 * collects pointers to the elements that pass its filter and then sorts those pointers, so the
 * elements themselves are neither copied nor moved. The pointers hold only as long as the source
 * vector lives and is not changed. Every ordering ends in a tie-breaker, an id or a sequence
 * number, so that rows with equal keys do not swap places between refreshes.
 */
#include "app/filters.h"

#include <algorithm>
#include <tuple>

#include "platform/desktop/qt.h"
#include "platform/text.h"

namespace reelwatch::app {
namespace {

using logging::Entry;
using monitor::Row;
using state::Recording;

// Lowers both the query and the searched text, which makes the search ignore case. One byte of
// 0x80 or more sends the whole text through Qt, which knows letters beyond ASCII.
std::string lower(std::string_view text) {
    // Most of a log is ASCII, and all of it is searched at each key press.
    if (std::ranges::all_of(text, [](unsigned char byte) { return byte < 0x80; })) return platform::ascii_lower(text);
    return platform::desktop::to_qt(text).toLower().toStdString();
}

template <class T, class Wanted>
std::vector<const T*> pointersTo(const std::vector<T>& source, Wanted wanted) {
    std::vector<const T*> kept;
    kept.reserve(source.size());
    for (const T& element : source) {
        if (wanted(element)) kept.push_back(&element);
    }
    return kept;
}

bool matches(const Row& row, statusFilter filter) {
    switch (filter) {
        case statusFilter::all: return true;
        // Tests the row's flags and not its status text, so a live row is kept whatever its status
        // says, unless its monitoring is paused.
        case statusFilter::live: return row.Live && !row.Streamer.Paused;
        case statusFilter::recordingPaused: return row.Streamer.RecordingPaused;
        case statusFilter::monitoringPaused: return row.Streamer.Paused;
        // The other filters compare the status text with the filter's own label, so a label in
        // statusFilters must stay identical to what monitor::Text returns, or its filter finds
        // nothing.
        default: return monitor::Text(row.Status) == textOf(statusFilters, filter);
    }
}

bool matches(const Row& row, priorityFilter filter) {
    // With `low` the right side is true and LowPriority must be true; with `normal` it is false
    // and LowPriority must be false.
    return filter == priorityFilter::all || row.Streamer.LowPriority == (filter == priorityFilter::low);
}

/// Sorts by a key that is worked out once for each row, and then by id.
template <class Key, class Before>
void sortBy(std::vector<const Row*>& rows, Key key, Before before) {
    std::vector<std::pair<std::invoke_result_t<Key, const Row&>, const Row*>> keyed;
    keyed.reserve(rows.size());
    for (const Row* row : rows) keyed.emplace_back(key(*row), row);
    std::ranges::sort(keyed, [&](const auto& a, const auto& b) {
        // `before` only sees keys that differ. Equal keys fall back to the smaller id, in either
        // direction of sorting.
        return a.first != b.first ? before(a.first, b.first) : a.second->Streamer.ID < b.second->Streamer.ID;
    });
    std::ranges::transform(keyed, rows.begin(), [](const auto& entry) { return entry.second; });
}

void sortRows(std::vector<const Row*>& rows, streamerOrder order) {
    const auto name = [](const Row& row) { return lower(row.Streamer.DisplayName()); };
    const auto status = [](const Row& row) { return monitor::Text(row.Status); };
    const auto added = [](const Row& row) { return row.Streamer.AddedAt; };
    const auto recorded = [](const Row& row) { return row.Streamer.LastRecordedAt; };
    switch (order) {
        case streamerOrder::name: return sortBy(rows, name, std::less());
        case streamerOrder::status: return sortBy(rows, status, std::less());
        case streamerOrder::dateAdded: return sortBy(rows, added, std::greater());
        case streamerOrder::lastRecorded: return sortBy(rows, recorded, std::greater());
    }
}

}  // namespace

std::vector<const Row*> filteredRows(const std::vector<Row>& rows, const streamerFilter& filter) {
    const std::string needle = lower(platform::trim(filter.query));
    auto kept = pointersTo(rows, [&](const Row& row) {
        // Name and id are searched as one text with a space between them, so a query may match
        // either or run across both.
        return matches(row, filter.status) && matches(row, filter.priority) &&
               (needle.empty() || lower(row.Streamer.DisplayName() + " " + row.Streamer.ID).contains(needle));
    });
    sortRows(kept, filter.order);
    return kept;
}

std::vector<const Entry*> filteredLogs(const std::vector<Entry>& entries, const logFilter& filter) {
    const std::string needle = lower(platform::trim(filter.query));
    auto kept = pointersTo(entries, [&](const Entry& entry) {
        return (filter.streamer.empty() || entry.Streamer == filter.streamer) &&
               (filter.level.empty() || entry.Level == filter.level) &&
               (needle.empty() || lower(entry.Streamer + " " + entry.Message + " " + entry.Details).contains(needle));
    });
    std::ranges::sort(kept, [](const Entry* a, const Entry* b) {
        // Both parts descend: of two entries with the same time, the one with the higher sequence
        // number comes first.
        return std::tie(a->Time, a->Sequence) > std::tie(b->Time, b->Sequence);
    });
    return kept;
}

std::vector<const Recording*> recordingRows(const std::vector<Recording>& history, const std::monostate&) {
    auto rows = pointersTo(history, [](const Recording&) { return true; });
    std::ranges::sort(rows, [](const Recording* a, const Recording* b) {
        // Only the times are swapped between the sides, so the later start comes first, while
        // recordings with the same start go by ascending id.
        return std::tie(b->StartedAt, a->ID) < std::tie(a->StartedAt, b->ID);
    });
    return rows;
}

}  // namespace reelwatch::app
