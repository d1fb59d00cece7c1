/*
 * Defines the filters of the tables, the labels offered for them, and a cache that keeps the
 * filtered rows between redraws. The cache is given one of the filter functions as its build step
 * and calls it only when the list or the filter differs from last time. It holds the list by
 * shared pointer, because the rows are bare pointers into it. A change is noticed by the list's
 * address, so a list must be replaced and not edited in place.
 */
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/choice.h"
#include "logging/log.h"
#include "monitor/snapshot.h"
#include "state/data.h"

// Which rows the three tables show, and in what order. The results point into their source.

namespace reelwatch::app {

enum class statusFilter {
    all,
    recording,
    live,
    offline,
    reconnecting,
    recordingPaused,
    monitoringPaused,
    accessNeeded,
    needsAttention,
    waiting,
    finalizing
};
enum class priorityFilter { all, normal, low };
enum class streamerOrder { lastRecorded, name, dateAdded, status };

// These labels are more than display text: filteredRows compares several of them with the text of
// a row's status.
inline const choices<statusFilter> statusFilters = {
    {statusFilter::all, "All statuses"},
    {statusFilter::recording, "Recording"},
    {statusFilter::live, "Live"},
    {statusFilter::offline, "Offline"},
    {statusFilter::reconnecting, "Reconnecting"},
    {statusFilter::recordingPaused, "Recording paused"},
    {statusFilter::monitoringPaused, "Monitoring paused"},
    {statusFilter::accessNeeded, "Live · access needed"},
    {statusFilter::needsAttention, "Needs attention"},
    {statusFilter::waiting, "Waiting"},
    {statusFilter::finalizing, "Finalizing"},
};
inline const choices<priorityFilter> priorityFilters = {
    {priorityFilter::all, "All priorities"},
    {priorityFilter::normal, "Normal priority"},
    {priorityFilter::low, "Low priority"},
};
inline const choices<streamerOrder> streamerOrders = {
    {streamerOrder::lastRecorded, "Last recorded"},
    {streamerOrder::name, "Name"},
    {streamerOrder::dateAdded, "Date added"},
    {streamerOrder::status, "Status"},
};
// The values are compared directly with an entry's level, so they must be spelled as the log
// spells them.
inline const choices<std::string> levelFilters = {
    {"", "All levels"}, {"ERROR", "ERROR"}, {"WARN", "WARN"}, {"INFO", "INFO"}, {"DEBUG", "DEBUG"},
};

struct streamerFilter {
    std::string query{};
    statusFilter status = statusFilter::all;
    priorityFilter priority = priorityFilter::all;
    streamerOrder order = streamerOrder::lastRecorded;

    // tableCache relies on this comparison, so a field added here takes part in it without further
    // work.
    bool operator==(const streamerFilter&) const = default;
};

/// An empty field lets everything through.
struct logFilter {
    std::string query{};
    std::string level{};
    std::string streamer{};

    bool operator==(const logFilter&) const = default;
};

[[nodiscard]] std::vector<const monitor::Row*> filteredRows(const std::vector<monitor::Row>& rows,
                                                            const streamerFilter& filter);
/// These two put the newest first.
[[nodiscard]] std::vector<const logging::Entry*> filteredLogs(const std::vector<logging::Entry>& entries,
                                                              const logFilter& filter);
// The unused second parameter gives this function the shape of tableCache's Build, so that the
// unfiltered table can use the same cache.
[[nodiscard]] std::vector<const state::Recording*> recordingRows(const std::vector<state::Recording>& history,
                                                                 const std::monostate& unfiltered = {});

/// A list that never changes: a newer state of it is another list.
template <class T>
using sharedList = std::shared_ptr<const std::vector<T>>;

/// The rows of one table, which are only worked out again when their source or the filter has changed.
template <class T, class Filter>
class tableCache {
public:
    using Build = std::vector<const T*> (*)(const std::vector<T>&, const Filter&);

    explicit tableCache(Build build) : build_(build) {}

    void refresh(sharedList<T> source, const Filter& filter = {}) {
        // Compares the pointers and not the contents, which keeps a refresh without changes cheap
        // however long the list is.
        if (source == source_ && filter == filter_) return;
        // The new rows are built before the old source is let go. If building throws, the cache
        // still holds its former rows and the list they point into.
        rows_ = build_(*source, filter);
        source_ = std::move(source);
        filter_ = filter;
    }

    /// Lets go of the source.
    void invalidate() { *this = tableCache(build_); }

    [[nodiscard]] int size() const { return static_cast<int>(rows_.size()); }
    // The index is not checked; it must be from 0 to size() - 1, and the reference lasts only
    // while the cache holds this source.
    [[nodiscard]] const T& operator[](int row) const { return *rows_[row]; }

private:
    Build build_;
    // Keeps alive the elements that rows_ points to, even after the owner has moved on to a newer
    // list.
    sharedList<T> source_;
    Filter filter_;
    std::vector<const T*> rows_;
};

}  // namespace reelwatch::app
