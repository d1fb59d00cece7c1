#include <fmt/format.h>

#include "app/format.h"
#include "app/pages.h"
#include "app/table_page.h"

namespace reelwatch::app {
namespace {

using platform::desktop::to_qt;
using state::Recording;

enum class field { streamer, started, duration, size, file, open };

const std::vector<tableColumn> columns = {
    {"Streamer", 150}, {"Started", 150, 20}, {"Duration", 90, 10}, {"Size", 85}, {"File", tableColumn::flexible},
    {"", 75},
};

constexpr textStyle plain{11};

const platform::Path& recordingPlaybackPath(const Recording& entry) {
    return entry.ProcessedPath.empty() ? entry.Path : entry.ProcessedPath;
}

cell durationCell(const Recording& entry, platform::Time now) {
    if (!entry.StartedAt) return textCell(noValue, plain);
    const platform::Duration elapsed = entry.EndedAt.value_or(now) - *entry.StartedAt;
    cell shown = textCell(duration(elapsed), plain);
    if (!entry.Finished()) shown.refreshIn = refreshClock(elapsed, counting::up);
    return shown;
}

cell fileCell(const Recording& entry, const monitor::ProcessingState* job, platform::Time now) {
    const std::string files = fmt::format(
        "{}{}\nPlayback copy: {}\n{}",
        entry.RawDeleted ? "Original FLV (deleted after processing): " : "Original FLV: ", entry.Path.text(),
        entry.ProcessedPath.text(), entry.Error);
    if (!job)
        return {.lines = {{to_qt(recordingPlaybackPath(entry).name()), plain}}, .tooltip = to_qt(files).trimmed()};
    return {.lines = {{tr(job->Repair ? "Repairing MP4…" : "Creating MP4…"), {12}},
                      {tr(conversionStatus(*job)), {11, tone::warning}}},
            .tooltip = to_qt(files + "\n" + conversionDetails(now, *job))};
}

std::string_view conversionLabel(const Recording& entry, bool converting) {
    if (converting) return "Converting to MP4…";
    if (!entry.ProcessedPath.empty()) return "Convert again";
    return entry.Error.empty() ? "Convert to MP4" : "Retry MP4 conversion";
}

class recordings final : public tablePage<Recording, std::monostate> {
public:
    explicit recordings(application& model) : tablePage(model, recordingRows, columns, 48) {
        const auto clearable = [this] {
            return a.canWork() && std::ranges::any_of(*a.recordings, &Recording::Finished);
        };
        const auto count = [this] { return to_qt(fmt::format("历史记录：{} 条 · 清除记录不会删除文件", rows.size())); };
        compose(header("Recordings", "Original FLV recordings and processed playback copies.",
                       {button("Clear history…", setting(a.dialogs.clearHistoryOpen), clearable),
                        primaryButton("Open recordings folder", [this] { a.openFolder(a.form.cfg.RecordingPath); })}),
                {growing(list)}, {liveLabel(count, hintStyle)});
    }

private:
    struct fileLabels {
        std::string_view open;
        std::string_view show;
        std::string_view copy;
    };

    void refreshRows() override { rows.refresh(a.recordings); }
    std::string rowKey(int at) const override { return rows[at].ID; }
    void clicked(int at) override { application::reveal(recordingPlaybackPath(rows[at])); }
    void fillMenu(QMenu& menu, int at) override { recordingMenu(menu, rows[at]); }

    cell cellAt(int at, int column) const override {
        const Recording& entry = rows[at];
        switch (static_cast<field>(column)) {
            case field::streamer: return textCell(entry.Name, nameStyle);
            case field::started: return textCell(timestamp(entry.StartedAt), plain);
            case field::duration: return durationCell(entry, a.clock.wall());
            case field::size:
                return {.lines = {{entry.Finished() ? to_qt(bytesLabel(entry.Bytes)) : app::tr("Recording…"), plain}}};
            case field::file: return fileCell(entry, a.jobOf(entry), a.clock.wall());
            case field::open: return {.lines = {{app::tr("Show"), plain}}, .button = cell::control::textButton};
        }
        return {};
    }

    void recordingMenu(QMenu& menu, const Recording& entry) {
        addFileItems(menu, {"Open recording", "Show in folder", "Copy file path"}, recordingPlaybackPath(entry),
                     entry.Finished());
        if (!entry.ProcessedPath.empty()) {
            menu.addSeparator();
            addFileItems(menu, {"Open original FLV", "Show original FLV in folder", "Copy original FLV path"},
                         entry.RawDeleted ? platform::Path() : entry.Path, entry.Finished());
        }
        menu.addSeparator();
        addConversionItems(menu, entry);
        menu.addSeparator();
        addItem(menu, "Remove from history", std::bind_front(&recordings::forget, this, entry.ID),
                [this, entry] { return a.canWork() && entry.Finished(); });
    }

    void addFileItems(QMenu& menu, const fileLabels& labels, const platform::Path& file, bool finished) {
        const auto known = [file] { return !file.empty(); };
        const auto playable = [=, this] { return known() && finished && !a.busy(); };
        addItem(menu, labels.open, std::bind_front(&application::openFile, &a, file), playable);
        addItem(menu, labels.show, std::bind_front(application::reveal, file), known);
        addItem(menu, labels.copy, std::bind_front(copyText, file.text()), known);
    }

    void addConversionItems(QMenu& menu, const Recording& entry) {
        const monitor::ProcessingState* job = a.jobOf(entry);
        const auto convertible = [this, entry] { return a.canConvert(entry); };
        addItem(menu, conversionLabel(entry, job != nullptr), std::bind_front(&recordings::convert, this, entry.ID),
                convertible);
        addItem(menu, "Repair recording…", std::bind_front(&recordings::askToRepair, this, entry), convertible);
        if (!job) return;
        const auto cancelable = [this, entry] { return a.canWork() && a.jobOf(entry) && a.jobOf(entry)->Cancelable; };
        addItem(menu, job->Repair ? "Cancel repair" : "Cancel conversion",
                std::bind_front(&recordings::cancel, this, entry.ID), cancelable);
    }

    void convert(const std::string& id) {
        a.work([&engine = *a.engine, id] { return engine.RetryProcessing(id); },
               "MP4 conversion queued. The original FLV is kept until processing completes.");
    }

    void askToRepair(const Recording& entry) {
        a.dialogs.repairTarget = entry;
        a.dialogs.repairOpen = true;
        emit a.changed();
    }

    void cancel(const std::string& id) {
        a.work([&engine = *a.engine, id] { return engine.CancelProcessing(id); });
    }

    void forget(const std::string& id) {
        a.work([&store = a.store, id] { return store.RemoveRecording(id); },
               "Recording removed from history. Files kept.");
    }
};

}  // namespace

QWidget* recordingsPage(application& model) {
    return new recordings(model);
}

}  // namespace reelwatch::app
