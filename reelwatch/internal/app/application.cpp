/*
 * Connects the window to the monitoring engine, the store and the log. Slow work runs in tasks,
 * which hand their results to the main thread through `update`; there the state changes and
 * `changed` is emitted. A timer calls `refreshVisible` each second to replace the copies that have
 * become out of date. Commands go through `workThen`, one at a time, and shutting down stops the
 * tasks before it announces the end.
 */
#include "app/application.h"

#include <algorithm>

#include "app/preview.h"
#include "app/translation.h"
#include "ffmpeg/find.h"
#include "platform/desktop/opener.h"
#include "platform/file.h"
#include "platform/heap.h"

namespace reelwatch::app {
namespace {

using namespace std::chrono_literals;
using monitor::Status;
using platform::desktop::to_qt;

// Stays longer than other error toasts and links to the log of the streamer concerned.
toast failureToast(const monitor::ProcessingFailure& failure) {
    return {.type = toast::kind::error,
            .title = tr(failure.Repair ? "Recording repair failed" : "MP4 conversion failed"),
            .description = to_qt(failure.Path.name() + "\n" + failure.Message),
            .time = 10s,
            .logsOf = failure.StreamerID};
}

}  // namespace

// The snapshot is taken from the engine, so `engine` must remain declared before `snapshot` in the
// class.
application::application(state::Store& store, logging::Log& log, bool preview, platform::Clock& clock)
    : store(store),
      log(log),
      clock(clock),
      engine(preview ? nullptr : std::make_unique<monitor::Engine>(store, log, monitor::Services{.clock = &clock})),
      snapshot(engine ? engine->SnapshotIfChanged()
                      : std::make_shared<const monitor::Snapshot>(seedPreview(clock.wall()))),
      form(store.Config()) {}

application::~application() {
    // Background tasks hold `this`, so they have to end before the members go.
    finish();
}

fault::Result<void> application::start() {
    updates_.callOnTimeout(this, &application::refreshVisible);
    updates_.start(1s);
    reportUnopenedSecrets();
    // A preview still gets the timer and the notice about secrets, but nothing that needs an
    // engine.
    if (preview()) return {};
    // Comes before the tasks because `announceRecordings` receives the engine's events.
    TRY(engine->Start());
    TRY(spawn(std::bind_front(&application::announceRecordings, this)));
    TRY(spawn(std::bind_front(&application::pruneHistory, this)));
    setup.checkFFmpeg(checkReason::startUp);
    session.autoValidateCookie();
    return {};
}

void application::reportUnopenedSecrets() {
    const state::StoredSecrets secrets = store.Secrets();
    const bool cookie = secrets.Cookie.unopened();
    const bool password = secrets.ProxyPassword.unopened();
    if (!cookie && !password) return;
    const std::string_view text =
        cookie && password ? "The saved TikTok cookie and proxy password could not be read on this account. Enter "
                             "them again in Settings."
        : cookie           ? "The saved TikTok cookie could not be read on this account. Enter it again in Settings."
                           : "The saved proxy password could not be read on this account. Enter it again in Settings.";
    // If both secrets are unreadable, one notice covers them and gives the cookie's reason.
    const std::string& reason = cookie ? secrets.Cookie.problem : secrets.ProxyPassword.problem;
    log.WriteError(logging::Level::warn, "settings", std::string(text), fault::Error(reason));
    emit toasted({.type = toast::kind::error, .title = app::tr(text), .description = to_qt(reason), .time = 15s});
}

void application::shutDown() {
    if (closing()) return;
    // From here `closing` is true, which makes a second call return at once and keeps `spawn` from
    // adding tasks while the others are being joined.
    tasks_.request_stop();
    // The order matters: the tasks use the engine and write to the log, so the log is closed only
    // after they have been joined. `closed` is posted because this usually runs on a thread of its
    // own.
    const auto end = [this] {
        if (engine) engine->Close();
        tasks_.join();
        (void)log.Close();
        platform::desktop::post(*this, [this] { emit closed(); });
    };
    // Without a thread to spare, the window waits for the end rather than lose it.
    if (auto ending = platform::start_thread(end)) {
        shutdown_ = *std::move(ending);
    } else {
        end();
    }
    emit changed();
}

void application::finish() {
    shutDown();
    // If no thread could be started, `shutDown` has already done the work itself and there is
    // nothing to join.
    if (shutdown_.joinable()) shutdown_.join();
}

fault::Result<void> application::spawn(platform::TaskGroup::Task task) {
    if (closing()) return platform::cancellation();
    return tasks_.spawn(std::move(task));
}

void application::update(std::function<void()> change) {
    platform::desktop::post(*this, [this, change = std::move(change)] {
        change();
        emit changed();
    });
}

void application::work(std::function<fault::Result<void>()> command, std::string successToast) {
    workThen([this, command = std::move(command), text = std::move(successToast)]() -> fault::Result<followUp> {
        TRY(command());
        // Runs only after the command has succeeded; an empty text means success without a toast.
        return [this, text] {
            if (!text.empty()) reportSuccess(text);
        };
    });
}

void application::workThen(std::function<fault::Result<followUp>()> command) {
    if (!canWork()) return;
    // Set on the main thread before the task starts, so a second click is refused even if the
    // first command has not begun to run.
    busy_ = true;
    const auto started = spawn([this, command = std::move(command)](std::stop_token) {
        // The capture `outcome = command()` is evaluated here, on the task's thread. Only the body
        // of the lambda runs on the main thread, so moving the call into it would freeze the
        // window.
        update([this, outcome = command()] {
            // Cleared before the follow-up, which may then give a command of its own.
            busy_ = saving_ = false;
            outcome ? (*outcome)() : reportError(outcome.error());
            refreshVisible();
        });
    });
    // The task will never report back in this case, so the flags have to be cleared here or no
    // command could run again.
    if (!started) {
        busy_ = saving_ = false;
        reportError(started.error());
    }
    emit changed();
}

void application::refreshVisible() {
    // Kept apart from the page's refresh: inside one `||`, a change in the engine would skip the
    // lists.
    const bool engineMoved = refreshSnapshot();
    const bool pageMoved =
        (page == pageKey::recordings && refreshHistory()) || (page == pageKey::logs && refreshLogs());
    if (engineMoved || pageMoved) emit changed();
}

bool application::refreshSnapshot() {
    if (!engine) return false;
    // Taken before the comparison below, so failures are shown even when the snapshot has not
    // changed.
    for (const monitor::ProcessingFailure& failure : engine->TakeProcessingFailures())
        emit toasted(failureToast(failure));
    const auto previous = std::exchange(snapshot, engine->SnapshotIfChanged(snapshot));
    // The engine is given the old snapshot and returns the same pointer if nothing has changed, so
    // comparing pointers is enough.
    if (snapshot == previous) return false;
    avatars.pruneAvatars();
    return true;
}

bool application::refreshHistory() {
    state::DataUpdate latest = store.DataSince(dataRevision_);
    if (!latest.Data) return false;
    dataRevision_ = latest.Revision;
    recordings = std::make_shared<const std::vector<state::Recording>>(std::move(latest.Data->Recordings));
    return true;
}

bool application::refreshLogs() {
    logging::EntriesUpdate latest = log.EntriesSince(logRevision_);
    // `exchange` stores the new revision and yields the old one. With 7 held and 9 reported it
    // keeps 9, compares 7 with 9 and goes on to replace the list.
    if (std::exchange(logRevision_, latest.Revision) == latest.Revision) return false;
    logs = std::make_shared<const std::vector<logging::Entry>>(std::move(latest.Entries));
    return true;
}

void application::announceRecordings(std::stop_token stop) {
    while (const auto event = engine->Events().Receive(stop)) {
        update([this, name = event->Name] {
            // Refreshes first, so that the window already shows the recording when the
            // announcement arrives.
            refreshVisible();
            if (store.Config().Notifications) emit recordingAnnounced(name);
        });
    }
}

void application::pruneHistory(std::stop_token stop) {
    std::string lastFailure;
    while (clock.sleep_for(5s, stop)) {
        const fault::MaybeError error = fault::ErrorOf(store.PruneMissingRecordings());
        platform::trim_heap();  // That worked on a copy of the whole history.
        const std::string details = fault::Details(error);
        // Logs a lasting failure once instead of every five seconds. A success in between resets
        // the memory: failure, same failure, success, same failure gives two entries.
        if (std::exchange(lastFailure, details) == details || !error) continue;
        log.WriteError(logging::Level::warn, "recordings",
                       "Could not refresh recording history after checking for deleted files: " + fault::Reason(error) +
                           ". The history list may be out of date; the app will retry automatically.",
                       error);
    }
}

void application::reportSuccess(std::string_view text) {
    emit toasted({.title = to_qt(text)});
}

void application::reportError(const fault::Error& error) {
    emit toasted({.type = toast::kind::error, .title = to_qt(error.text()), .time = 6s});
}

void application::show(pageKey wanted) {
    // Must be set before the refresh, which loads the history or the log only for the current
    // page.
    page = wanted;
    refreshVisible();
    emit changed();
}

void application::viewStreamerLogs(std::string id) {
    // Replaces the whole filter, so any other restriction on the log is dropped as well.
    logsShown = {.streamer = std::move(id)};
    show(pageKey::logs);
    emit logsRewound();
}

const monitor::Row* application::rowOf(const std::string& id) const {
    const auto found =
        std::ranges::find_if(snapshot->Rows, [&](const monitor::Row& row) { return row.Streamer.ID == id; });
    // Points into the current snapshot, so it must not be kept beyond the next refresh, which may
    // release that snapshot.
    return found == snapshot->Rows.end() ? nullptr : &*found;
}

bool application::canRetryCheck(const monitor::Row& row) const {
    static constexpr Status occupied[] = {Status::recording, Status::starting, Status::checking, Status::finalizing};
    return canWork() && snapshot->Polling && !row.Streamer.Paused && std::ranges::count(occupied, row.Status) == 0;
}

void application::retryCheck(const std::string& id) {
    // The id is copied, since the command runs after this call has returned.
    work([this, id] { return engine->RetryCheck(id); });
}

const monitor::ProcessingState* application::jobOf(const state::Recording& entry) const {
    // Jobs are found by the path of the recording. As with `rowOf`, the result lasts only as long
    // as the snapshot.
    const auto found = snapshot->Processing->find(entry.Path);
    return found == snapshot->Processing->end() ? nullptr : &found->second;
}

bool application::canConvert(const state::Recording& entry) const {
    return canWork() && !jobOf(entry) && !entry.RawDeleted && !entry.Path.empty() && entry.Finished();
}

void application::saveSettings() {
    // Checked here as well as in `workThen`, which would otherwise return early and leave
    // `saving_` set.
    if (!canWork()) return;
    saving_ = true;
    // Copies the form now, on the main thread, so later typing cannot reach the running command.
    workThen([this, config = form.settingsConfig()]() -> fault::Result<followUp> {
        TRY(engine->SaveConfig(config));
        // An FFmpeg that fails the check does not undo the save; it only marks the setup as not
        // ready.
        const bool usable = ffmpeg::Check(tasks_.token(), config.FFmpegPath, clock).has_value();
        return [this, usable] {
            // Filled again from the store, so the form shows what was saved.
            form = settingsForm(store.Config());
            setup.ready = usable;
            session.autoValidateCookie();
            reportSuccess("Settings saved");
        };
    });
}

void application::openFolder(platform::Path folder) {
    // Uses `spawn` rather than `work`, so a folder can be opened during another command and in a
    // preview.
    const auto started = spawn([this, folder = std::move(folder)](std::stop_token) {
        // The folder is created on the task's thread, in the capture, and opened on the main
        // thread.
        update([this, folder, made = platform::create_folders(folder)] {
            made ? openFile(folder) : reportError(made.error());
        });
    });
    if (!started && !closing()) reportError(started.error());
}

void application::openFile(const platform::Path& file) {
    if (const auto opened = platform::desktop::open_path(file); !opened) reportError(opened.error());
}

void application::reveal(const platform::Path& file) {
    if (!file.empty()) (void)platform::desktop::reveal_path(file.normal());
}

}  // namespace reelwatch::app
