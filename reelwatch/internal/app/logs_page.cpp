/*
 * Builds the page that lists log entries, with a search, a level filter and, when one streamer is
 * selected, a bar about that streamer and its current problem. The filter lives in the model as
 * a.logsShown, and the rows come from a cache over a.logs that refreshRows brings up to date. Most
 * texts and visibility conditions are closures over the model, so they give the state at the time
 * they are called. The table asks for its contents by row and column through cellAt.
 */
#include <fmt/format.h>

#include "app/format.h"
#include "app/pages.h"
#include "app/table_page.h"

namespace reelwatch::app {
namespace {

using logging::Entry;
using platform::desktop::to_qt;

// The order must match `columns`, because cellAt turns a column's index into one of these.
enum class field { time, level, streamer, message };

const std::vector<tableColumn> columns = {
    {"Time", 150}, {"Level", 70}, {"Streamer", 140}, {"Message", tableColumn::flexible}};

// Levels other than ERROR and WARN, such as INFO and DEBUG, share the accent tone.
tone toneOf(std::string_view level) {
    return level == "ERROR" ? tone::danger : level == "WARN" ? tone::warning : tone::accent;
}

class logs final : public tablePage<Entry, logFilter> {
public:
    explicit logs(application& model) : tablePage(model, filteredLogs, columns, 42) {
        const auto counts = [this] {
            // The first number counts the rows that pass the filter, the second all entries in the
            // list before filtering.
            return to_qt(fmt::format("{} 条匹配 · 保留 {} 条 · 按时间倒序 · 右键查看详情 · 磁盘日志最多保留 15 MB",
                                     rows.size(), a.logs->size()));
        };
        auto* nothing = new label(tr("No matching log entries"), {16, tone::text, QFont::DemiBold});
        auto* hint = new label(tr("Try another search or log level. Older entries may have been cleared or rotated."),
                               noteStyle);
        compose(header("Logs", "Monitoring, account, and recording events from this device.",
                       {button("Open log folder", [this] { a.openFolder(a.store.Directory()); })}),
                {streamerBar(), toolbar(), divider(), tableOr(nothing, hint)}, {liveLabel(counts, hintStyle)});
        connect(&a, &application::logsRewound, list, &table::scrollToTop);
    }

private:
    QWidget* streamerBar() {
        const auto title = [this] { return to_qt("Logs for @" + a.logsShown.streamer); };
        // Clears only the streamer; the query and the level stay. The change is announced before
        // scrolling, so that the scrolling comes after the model's listeners were told.
        const auto showAll = [this] {
            a.logsShown.streamer.clear();
            emit a.changed();
            list->scrollToTop();
        };
        QLayout* bar = row(
            12, {growing(liveLabel(title, {12, tone::text, QFont::DemiBold})), button("Show all streamers", showAll)},
            {16, 12, 16, 12});
        // An empty streamer means that the log of all streamers is shown, which hides the bar
        // together with the issue inside it.
        return shownWhile([this] { return !a.logsShown.streamer.empty(); },
                          box(column(0, {bar, streamerLogIssue(), divider()})));
    }

    /// The row of the streamer whose log this is, if that has a problem.
    [[nodiscard]] const monitor::Row* troubled() const {
        // There may be no row for that name, for instance when no streamer is selected, so callers
        // must expect null.
        const monitor::Row* found = a.rowOf(a.logsShown.streamer);
        return found && !found->Error.empty() ? found : nullptr;
    }

    [[nodiscard]] std::string_view advice() const {
        // The order matters: with polling off, resuming a paused streamer would not be enough, so
        // the global setting is named first.
        if (!a.snapshot->Polling) return "Monitoring is disabled. Enable it in Settings to retry.";
        if (troubled() && troubled()->Streamer.Paused)
            return "Monitoring is paused for this streamer. Resume monitoring to retry.";
        return "Resolve the issue above; checks retry automatically. The warning clears when the failed operation "
               "succeeds.";
    }

    QWidget* streamerLogIssue() {
        // Each closure looks the row up again instead of keeping the pointer, and checks for null
        // itself, since the problem can vanish between calls.
        const auto error = [this] { return troubled() ? to_qt(troubled()->Error) : QString(); };
        const auto retry = [this] { a.retryCheck(a.logsShown.streamer); };
        const auto retriable = [this] { return troubled() && a.canRetryCheck(*troubled()); };
        QLayout* texts = column(
            5, {new label(tr("Current issue"), {12, tone::warning, QFont::DemiBold}),
                liveLabel(error, {12})->selectable(), liveLabel([this] { return app::tr(advice()); }, hintStyle)});
        QLayout* banner = row(14, {growing(texts), button("Retry check", retry, retriable)}, {16, 14, 16, 14});
        return shownWhile([this] { return troubled() != nullptr; }, box(banner, "issue"));
    }

    QLayout* toolbar() {
        const auto clear = [this] {
            // The visible list is refreshed right after clearing the view, so that the table does
            // not wait for the next change.
            a.log.ClearView();
            a.refreshVisible();
        };
        return row(12,
                   {growing(input(a.logsShown.query, "Search logs", "Search logs…")),
                    selectLocalized(a.logsShown.level, levelFilters, "Log level", 144), button("Clear view", clear)},
                   {16, 16, 16, 16});
    }

    // Costs little when neither the list nor the filter has changed, because the cache then
    // returns at once.
    void refreshRows() override { rows.refresh(a.logs, a.logsShown); }
    // The sequence number belongs to the entry, while its index shifts as newer entries arrive
    // above it.
    std::string rowKey(int at) const override { return std::to_string(rows[at].Sequence); }
    void fillMenu(QMenu& menu, int at) override { logMenu(menu, rows[at]); }

    cell cellAt(int at, int column) const override {
        const Entry& entry = rows[at];
        switch (static_cast<field>(column)) {
            case field::time: return textCell(timestamp(entry.Time), hintStyle);
            case field::level: return {.lines = {{app::tr(entry.Level), {11, toneOf(entry.Level)}}}};
            case field::streamer: return textCell(entry.Streamer, hintStyle);
            case field::message:
                // The cell's text is given a limit through `most`, so the tooltip carries the
                // message in full.
                return {.lines = {{.text = to_qt(entry.Message), .style = {12}, .most = 4}},
                        .tooltip = to_qt(entry.Message),
                        .selectable = true};
        }
        return {};
    }

    // The menu's actions hold copies of the texts and of the entry, so they do not depend on a row
    // that a refresh may replace while the menu is open.
    void logMenu(QMenu& menu, const Entry& entry) {
        addItem(menu, "Copy message", std::bind_front(copyText, entry.Message));
        // The condition ties this item to entries that have details to copy.
        addItem(menu, "Copy diagnostic details", std::bind_front(copyText, entry.Details),
                [entry] { return !entry.Details.empty(); });
    }
};

}  // namespace

QWidget* logsPage(application& model) {
    return new logs(model);
}

}  // namespace reelwatch::app
