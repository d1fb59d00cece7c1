/*
 * Shows the watched streamers as a filterable table with a header, a toolbar and a per-row menu.
 * Rows come from the application's snapshot, pass through the filter in a.streamersShown, and are
 * turned into cells on demand by cellAt(). Menu actions never change a row directly: they hand
 * work to the engine through a.work(), or fill in dialog fields and emit changed. The new state
 * becomes visible when a later snapshot is shown.
 */
#include <fmt/format.h>

#include "app/format.h"
#include "app/pages.h"
#include "app/table_page.h"
#include "platform/desktop/opener.h"
#include "tiktok/service.h"

namespace reelwatch::app {
namespace {

using monitor::Row;
using monitor::Status;
using platform::desktop::to_qt;

// cellAt() casts a column index to this type, so the order must match the entries of columns
// below. Adding or moving a column means changing both.
enum class field { streamer, status, duration, lastRecorded, nextCheck, priority, actions };

// The first number is the width and the second is what the column gives up in a narrow table:
// "Last recorded" shrinks from 140 to 130. The flexible column takes whatever is left, and the
// last one has no title because it holds only the menu button.
const std::vector<tableColumn> columns = {
    {"Streamer", tableColumn::flexible},
    {"Status", 160},
    {"Duration", 80},
    {"Last recorded", 140, 10},
    {"Next check", 100, 16},
    {"Priority", 80, 20},
    {"", 52, 4},
};

tone toneOf(Status status) {
    switch (status) {
        case Status::checking:
        case Status::starting:
        case Status::reconnecting: return tone::accent;
        case Status::recording: return tone::danger;
        case Status::live: return tone::success;
        case Status::monitoringPaused:
        case Status::needsAttention:
        case Status::accessNeeded: return tone::warning;
        // Every status not listed above is muted, including one added later, so a new status that
        // needs attention must be given a case.
        default: return tone::muted;
    }
}

// Has one to three lines: the status, a link to the logs if there is an error, and a note if
// recording is paused. The error text itself goes into the tooltip, above the time of the last
// verified check.
cell statusCell(const Row& row) {
    cell status{.lines = {{"●  " + tr(monitor::Text(row.Status)), {12, toneOf(row.Status)}}}};
    QStringList tooltip;
    if (!row.Error.empty()) {
        status.lines.push_back({.text = tr("View logs"), .style = {10, tone::accent}, .link = true});
        status.description = to_qt("View related logs for @" + row.Streamer.ID);
        tooltip << to_qt(row.Error);
    }
    // Left out when the streamer is paused altogether, because no recording would start then
    // anyway.
    if (row.Streamer.RecordingPaused && !row.Streamer.Paused)
        status.lines.push_back({tr("Recording paused"), {10, tone::warning}});
    if (row.LiveCheckedAt) tooltip << to_qt("Last verified: " + timestamp(row.LiveCheckedAt));
    status.tooltip = tooltip.join('\n');
    return status;
}

// Besides the text, the cell says how soon that text will change, and the table wakes up for it.
// Without refreshIn the clock would stand still until the next refresh.
cell durationCell(const Row& row, platform::Time now) {
    if (!row.StartedAt) return textCell(noValue, {12});
    const platform::Duration elapsed = now - *row.StartedAt;
    return {.lines = {{to_qt(duration(elapsed)), {12}}}, .refreshIn = refreshClock(elapsed, counting::up)};
}

cell nextCheckCell(const Row& row, platform::Time now, bool polling) {
    // A planned time may still be set although no check is due, so each of these cases shows the
    // placeholder instead of a countdown.
    if (!polling || !row.NextCheck || row.Status == Status::recording || row.Streamer.Paused)
        return textCell(noValue, hintStyle);
    const platform::Duration left = *row.NextCheck - now;
    return {.lines = {{to_qt("In " + duration(left)), hintStyle}}, .refreshIn = refreshClock(left, counting::down)};
}

class streamers final : public tablePage<Row, streamerFilter> {
public:
    explicit streamers(application& model) : tablePage(model, filteredRows, columns, 60) {
        QPushButton* add = primaryButton("+  Add streamer", setting(a.dialogs.addOpen));
        add->setFixedHeight(36);
        // Compares filtered rows with all rows: with two matches among five streamers it begins "2
        // / 5".
        const auto shown = [this] {
            return to_qt(fmt::format("{} / {} 位主播", rows.size(), a.snapshot->Rows.size()));
        };
        const auto sorted = [this] { return "排序依据：" + app::tr(textOf(streamerOrders, a.streamersShown.order)); };
        compose(header("Streamers", liveLabel([this] { return counts(); }, noteStyle), {add}),
                {toolbar(), divider(), tableOrHint()},
                {growing(liveLabel(shown, hintStyle)), liveLabel(sorted, hintStyle)->singleLine()});
    }

private:
    // Counts come from the whole snapshot, so the filter does not affect them.
    [[nodiscard]] QString counts() const {
        const monitor::Snapshot& now = *a.snapshot;
        return to_qt(fmt::format("{} 位主播 · {} 个录制中 · {} 个录制已暂停 · {} 个监控已暂停", now.Rows.size(),
                                 now.Recording, now.RecordingPaused, now.MonitoringPaused));
    }

    QLayout* toolbar() {
        // The controls edit the application's filter in place, and refreshRows() reads the same
        // object.
        streamerFilter& filter = a.streamersShown;
        return row(10,
                   {growing(input(filter.query, "Search streamers", "Search streamers…")),
                    selectLocalized(filter.status, statusFilters, "Filter status", 160),
                    selectLocalized(filter.priority, priorityFilters, "Filter priority", 150),
                    selectLocalized(filter.order, streamerOrders, "Sort streamers", 144)},
                   {16, 16, 16, 16});
    }

    // An empty table has two causes, told apart by the unfiltered rows: nothing has been added
    // yet, or the filter hides everything.
    part tableOrHint() {
        const auto title = [this] {
            return app::tr(a.snapshot->Rows.empty() ? "No streamers yet" : "No matching streamers");
        };
        const auto hint = [this] {
            return app::tr(
                a.snapshot->Rows.empty()
                    ? "Add a TikTok username or profile URL. An account in Settings is optional for public streams."
                    : "Try another search or filter.");
        };
        return tableOr(liveLabel(title, {20, tone::text, QFont::DemiBold}), liveLabel(hint, {13, tone::muted}));
    }

    // The snapshot is passed along with the pointer to its rows, because that pointer is good only
    // while the snapshot exists.
    void refreshRows() override { rows.refresh({a.snapshot, &a.snapshot->Rows}, a.streamersShown); }
    // The ID identifies a row across refreshes, so selection and clicks follow the streamer and
    // not the row number.
    std::string rowKey(int at) const override { return rows[at].Streamer.ID; }
    void clicked(int at) override { a.viewStreamerLogs(rowKey(at)); }
    void submitted(int at) override { a.viewStreamerLogs(rowKey(at)); }
    void fillMenu(QMenu& menu, int at) override { streamMenu(menu, rows[at]); }

    cell cellAt(int at, int column) const override {
        const Row& row = rows[at];
        const state::Streamer& streamer = row.Streamer;
        switch (static_cast<field>(column)) {
            case field::streamer:
                return {.lines = {{to_qt(streamer.DisplayName()), nameStyle}, {to_qt("@" + streamer.ID), hintStyle}},
                        .tooltip = to_qt(streamer.DisplayName() + "\n@" + streamer.ID),
                        .avatar = cellAvatar{a.avatars.avatar(streamer.Avatar)}};
            case field::status: return statusCell(row);
            case field::duration: return durationCell(row, a.clock.wall());
            case field::lastRecorded: return textCell(timestamp(streamer.LastRecordedAt), hintStyle);
            case field::nextCheck: return nextCheckCell(row, a.clock.wall(), a.snapshot->Polling);
            case field::priority: return {.lines = {{app::tr(streamer.LowPriority ? "Low" : "Normal"), hintStyle}}};
            case field::actions:
                // The line gives the button a readable name for its row.
                return {.lines = {{to_qt("Actions for " + streamer.DisplayName())}},
                        .button = cell::control::menuButton};
        }
        // Reached only for a column index outside the enum.
        return {};
    }

    /// Its items act on copies, so they do what they say even if the row changes while the menu is open.
    void streamMenu(QMenu& menu, const Row& row) {
        const state::Streamer& streamer = row.Streamer;
        const std::string& id = streamer.ID;
        addItem(menu, "View related logs", [this, id] { a.viewStreamerLogs(id); });
        if (!row.Error.empty()) {
            addItem(
                menu, "Retry check", [this, id] { a.retryCheck(id); }, [this, row] { return a.canRetryCheck(row); });
        }
        menu.addSeparator();
        addItem(menu, "Open TikTok page",
                [id] { (void)platform::desktop::open_url(fmt::format("{}/@{}/live", tiktok::WebEndpoint, id)); });
        // bind_front stores a copy of the streamer, here and in the items below.
        addItem(menu, "Rename…", std::bind_front(&streamers::askToRename, this, streamer));
        addItem(menu, streamer.RecordingPaused ? "Resume recording" : "Pause recording",
                std::bind_front(&streamers::toggleRecording, this, streamer), canWork());
        addItem(menu, streamer.Paused ? "Resume monitoring" : "Pause monitoring",
                std::bind_front(&streamers::toggleMonitoring, this, streamer), canWork());
        addItem(menu, streamer.LowPriority ? "Set normal priority" : "Set low priority",
                std::bind_front(&streamers::togglePriority, this, streamer), canWork());
        // The file can be revealed only during a recording, and row.Path is copied into the action
        // when the menu is built.
        if (row.Status == Status::recording) {
            menu.addSeparator();
            addItem(menu, "Show recording in folder", std::bind_front(application::reveal, row.Path));
        }
        menu.addSeparator();
        addItem(menu, "Remove streamer…", std::bind_front(&streamers::askToRemove, this, id), canWork());
    }

    void askToRename(const state::Streamer& streamer) {
        a.dialogs.renameID = streamer.ID;
        // Starts from the custom name and not from the display name in the table. All fields are
        // set before changed is emitted, so the dialog opens with complete data.
        a.dialogs.renameName = streamer.CustomName;
        a.dialogs.renameOpen = true;
        emit a.changed();
    }

    void askToRemove(const std::string& id) {
        a.dialogs.removeID = id;
        a.dialogs.removeOpen = true;
        emit a.changed();
    }

    void toggleRecording(const state::Streamer& streamer) {
        // The flags are those from before the change, so RecordingPaused being true means
        // recording is about to be enabled. The first case comes first because, with monitoring
        // off for this streamer or for all, the new preference has no immediate effect to
        // announce.
        const char* done = streamer.Paused || !a.snapshot->Polling
                               ? "Recording preference saved; monitoring is still paused"
                           : streamer.RecordingPaused ? "Recording enabled; checking stream"
                                                      : "Recording paused; monitoring remains active";
        // The task owns its copy of the streamer but only refers to the engine, which must outlive
        // the work.
        a.work([&engine = *a.engine,
                streamer] { return engine.SetRecordingPaused(streamer.ID, !streamer.RecordingPaused); },
               done);
    }

    void toggleMonitoring(const state::Streamer& streamer) {
        a.work([&engine = *a.engine, streamer] { return engine.SetMonitoringPaused(streamer.ID, !streamer.Paused); });
    }

    void togglePriority(const state::Streamer& streamer) {
        // Writes the opposite of the copied value, not of the stored one. If the menu said "Set
        // low priority", the result is low even if it was already set meanwhile. Editing the
        // stored streamer in place leaves its other fields as they are.
        a.work([&engine = *a.engine, streamer] {
            return engine.Edit(streamer.ID,
                               [&](state::Streamer& stored) { stored.LowPriority = !streamer.LowPriority; });
        });
    }
};

}  // namespace

QWidget* streamersPage(application& model) {
    return new streamers(model);
}

}  // namespace reelwatch::app
