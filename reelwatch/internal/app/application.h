#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/avatars.h"
#include "app/ffmpeg_setup.h"
#include "app/filters.h"
#include "app/form.h"
#include "app/session.h"
#include "logging/log.h"
#include "monitor/engine.h"
#include "platform/desktop/qt.h"
#include "platform/task.h"
#include "state/store.h"

namespace reelwatch::app {

enum class pageKey { streamers, recordings, logs, settings };

struct toast {
    enum class kind { success, error };

    kind type = kind::success;
    QString title{};
    QString description{};
    std::chrono::seconds time{4};
    std::string logsOf{};  ///< If not empty, it offers to show the log of this streamer.
};

/// Which dialogs are open, and what they are about.
struct dialogState {
    bool ffmpegOpen = false;
    bool clearHistoryOpen = false;
    bool repairOpen = false;
    bool addOpen = false;
    bool renameOpen = false;
    bool removeOpen = false;

    state::Recording repairTarget;
    std::string addID;
    std::string addName;
    std::string renameID;
    std::string renameName;
    std::string removeID;
};

/// Everything that the window shows, and the tasks that keep it current.
///
/// It belongs to the main thread, where whoever changes a field emits `changed`. A task uses only the services, and
/// hands its result back through `update`.
class application final : public QObject {
    Q_OBJECT

public:
    /// What to do on the main thread once a command has succeeded.
    using followUp = std::function<void()>;

    /// Starts the engine, or in a preview shows sample streamers in its place. The services must outlive it.
    application(state::Store& store, logging::Log& log, bool preview,
                platform::Clock& clock = platform::Clock::system());
    ~application() override;

    /// Begins the periodic refresh, the engine and the start-up checks. Call it once the window listens.
    [[nodiscard]] fault::Result<void> start();
    /// Begins to end every recording and task, unless that has begun. `closed` tells when it is done.
    void shutDown();
    /// Likewise, but waits.
    void finish();

    [[nodiscard]] bool preview() const { return !engine; }
    [[nodiscard]] bool closing() const { return tasks_.token().stop_requested(); }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] bool saving() const { return saving_; }
    /// Whether a command for the engine or the store may be given now.
    [[nodiscard]] bool canWork() const { return !busy_ && !preview() && !closing(); }

    /// Runs a task that the shut-down stops and waits for. Once that has begun, nothing more starts: the result is
    /// `cancelled`. A task that cannot start is released unrun.
    [[nodiscard]] fault::Result<void> spawn(platform::TaskGroup::Task task);
    /// From any thread: runs `change` on the main thread, and reports the change.
    void update(std::function<void()> change);
    /// Runs one command at a time in the background, and ignores others meanwhile. A failure becomes a toast.
    void work(std::function<fault::Result<void>()> command, std::string successToast = {});
    void workThen(std::function<fault::Result<followUp>()> command);

    /// Catches up with the engine, and with the history or the log if its page is the current one.
    void refreshVisible();
    void reportSuccess(std::string_view text);
    void reportError(const fault::Error& error);

    void show(pageKey wanted);
    void viewStreamerLogs(std::string id);
    /// Null if there is no such streamer.
    [[nodiscard]] const monitor::Row* rowOf(const std::string& id) const;
    [[nodiscard]] bool canRetryCheck(const monitor::Row& row) const;
    void retryCheck(const std::string& id);
    /// The queued or running conversion of an entry, or null.
    [[nodiscard]] const monitor::ProcessingState* jobOf(const state::Recording& entry) const;
    [[nodiscard]] bool canConvert(const state::Recording& entry) const;
    void saveSettings();

    /// Creates the folder if need be.
    void openFolder(platform::Path folder);
    void openFile(const platform::Path& file);
    static void reveal(const platform::Path& file);

    // The services.
    state::Store& store;
    logging::Log& log;
    platform::Clock& clock;
    const std::unique_ptr<monitor::Engine> engine;  ///< Null in a preview.

    // Copies of their state, as of the last refresh. The lists are null until their pages have been shown.
    std::shared_ptr<const monitor::Snapshot> snapshot;
    sharedList<state::Recording> recordings;
    sharedList<logging::Entry> logs;

    // What the user has chosen.
    pageKey page = pageKey::streamers;  ///< Set by `show`.
    streamerFilter streamersShown;
    logFilter logsShown;
    bool accountSettingsRequested = false;  ///< The settings page is to scroll to the account.
    dialogState dialogs;
    settingsForm form;

    accountCheck session{*this};
    ffmpegSetup setup{*this};
    avatarCache avatars{*this};

signals:
    void changed();
    void toasted(const reelwatch::app::toast& notice);
    /// The log is to be shown from its newest entry.
    void logsRewound();
    /// A recording has started, and the user wants to be told.
    void recordingAnnounced(const std::string& name);
    void closed();

private:
    [[nodiscard]] bool refreshSnapshot();
    [[nodiscard]] bool refreshHistory();
    [[nodiscard]] bool refreshLogs();
    void announceRecordings(std::stop_token stop);
    /// Once per start: which saved secrets read as empty because this account cannot open them.
    void reportUnopenedSecrets();
    void pruneHistory(std::stop_token stop);

    std::uint64_t dataRevision_ = 0;
    std::uint64_t logRevision_ = 0;
    bool busy_ = false;
    bool saving_ = false;
    QTimer updates_;
    platform::TaskGroup tasks_;
    std::jthread shutdown_;
};

}  // namespace reelwatch::app
