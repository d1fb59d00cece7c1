/*
 * Turns finished FLV recordings into processed copies or repaired MP4s on at most two workers.
 * processCopy appends a job and starts a worker if fewer than two run; a worker takes queued jobs
 * until none is left, then retires. A job goes through conversion or repair, a check of the copy
 * and the outcome, which may delete the original. The locked table holds the jobs, the worker
 * count and the failures, and its revision rises as jobs change, so that the engine can tell
 * whether its snapshot is still current.
 */
#include "monitor/conversions.h"

#include <algorithm>

#include "monitor/history.h"
#include "platform/text.h"

namespace reelwatch::monitor {
namespace {

using fault::Action;
using fault::Fail;
using fault::Reason;
using fault::Wrap;
using logging::Level;
using recording::Phase;
using recording::ProcessedCopy;

constexpr int mostWorkers = 2;

template <class Key>
std::optional<state::Recording> findEntry(const state::Store& store, const Key& key, Key state::Recording::*field) {
    const state::Data data = store.Data();
    const auto found = std::ranges::find(data.Recordings, key, field);
    return found == data.Recordings.end() ? std::nullopt : std::optional(*found);
}

/// Zero if unknown.
platform::Duration lengthOf(const state::Recording& entry) {
    // An entry without an end compares as less than its start, so it gives zero, as does one that
    // ends before it starts.
    return entry.StartedAt && entry.EndedAt > entry.StartedAt ? *entry.EndedAt - *entry.StartedAt
                                                              : platform::Duration();
}

// Carries a cancellation error inside, by which failed knows it and reports no failure to the app.
std::unexpected<fault::Error> canceledByUser() {
    return std::unexpected(Wrap("MP4 conversion canceled; raw FLV kept", platform::cancellation().error()));
}

}  // namespace

// Returns false only if the queue is closing or the same raw file already has a job. True does not
// promise that a worker runs: if none can be started, the job is taken out again and reported
// through failed.
bool conversionQueue::processCopy(const std::string& streamerID, const platform::Path& raw, const state::Config& config,
                                  jobKind kind) {
    // A file without a history entry still gets a job, with a default entry and so an unknown
    // length.
    const state::Recording entry = findEntry(store_, raw, &state::Recording::Path).value_or(state::Recording());
    const bool repair = kind == jobKind::repair;
    const ProcessingState queued{.Queued = true, .Repair = repair, .Cancelable = true, .Passes = 2};
    const conversionProgress tracker(lengthOf(entry), !repair && !platform::trim(config.FFmpegArgs).empty());

    auto held = table_.lock();
    // A job stays in the list while it runs, so this also refuses a file that is being converted
    // now.
    if (workers_.token().stop_requested() || std::ranges::count(held->jobs, raw, &processingJob::raw) > 0) return false;
    held->jobs.push_back({streamerID, entry.ID, raw, config, std::stop_source(), queued, tracker});
    ++held->revision;
    if (held->workers == mostWorkers) return true;
    const auto started = workers_.spawn([this](std::stop_token stop) { work(std::move(stop)); });
    held->workers += started.has_value();
    // A worker takes every queued job before it retires, and none can retire while this holds the lock.
    if (started || held->workers > 0) return true;

    // Copied because pop_back destroys the job. The lock is then released because failed takes it
    // itself.
    const processingJob stranded = held->jobs.back();
    held->jobs.pop_back();
    held.unlock();
    failed(stranded, Wrap("the conversion could not start; raw FLV kept", started.error()));
    return true;
}

fault::Result<void> conversionQueue::retryProcessing(const std::string& recordingID, jobKind kind) {
    const fault::Token closing = workers_.token();
    TRY(closing.Check());
    const auto entry = findEntry(store_, recordingID, &state::Recording::ID);
    const fault::Result<void> queued = entry ? requeue(*entry, kind) : Fail("recording is no longer in history");
    if (queued) return {};
    // If the queue began to close meanwhile, the refusal is returned without being logged as an
    // error.
    TRY(closing.Check());
    const char* start =
        kind == jobKind::repair ? "Could not queue recording repair: " : "Could not queue MP4 conversion: ";
    log_.WriteError(Level::error, entry ? entry->StreamerID : "recordings", start + Reason(queued.error()),
                    queued.error());
    return queued;
}

fault::Result<void> conversionQueue::requeue(const state::Recording& entry, jobKind kind) {
    if (!entry.Finished() || entry.RawDeleted || entry.Path.empty()) {
        return Fail("choose a completed recording whose original FLV is still available");
    }
    // Looks at the path itself and not through a link, so a link in place of the recording is
    // refused as not regular.
    const auto file = platform::link_status(entry.Path);
    if (!file || !file->is_regular() || file->size <= state::EmptyRecordingSize || !hasFLVExtension(entry.Path)) {
        return std::unexpected(
            Action(Wrap("the original FLV is missing or cannot be read for conversion", fault::ErrorOf(file))));
    }
    // A retry uses the present settings, unlike the conversion after a recording, which uses those
    // it started with.
    if (!processCopy(entry.StreamerID, entry.Path, store_.Config(), kind)) {
        return Fail("this recording is already queued for MP4 conversion");
    }
    return {};
}

fault::Result<void> conversionQueue::cancel(const std::string& recordingID) {
    const auto held = table_.lock();
    const auto job = std::ranges::find(held->jobs, recordingID, &processingJob::recordingID);
    if (job == held->jobs.end()) return Fail("this recording is no longer queued for conversion");
    if (!job->state.Cancelable) return Fail("this conversion has already finished");

    ++held->revision;
    // No worker points to a queued job, so it can be erased at once. A running one is only asked
    // to stop, and leaves the list when its worker comes back to takeJob.
    if (job->state.Queued) {
        held->jobs.erase(job);
        return {};
    }
    job->cancel.request_stop();
    // Refuses a second cancel, and tells beginFinishing that the user came first.
    job->state.Cancelable = false;
    job->state.Progress.Phase = Phase::canceling;
    job->state.Percent = -1;
    return {};
}

std::pair<std::uint64_t, std::shared_ptr<const ProcessingStates>> conversionQueue::states() const {
    auto states = std::make_shared<ProcessingStates>();
    const auto held = table_.lock();
    for (const processingJob& job : held->jobs) states->emplace(job.raw, job.state);
    return {held->revision, std::move(states)};
}

void conversionQueue::work(std::stop_token stop) {
    // The pointer goes back to takeJob, which removes the job. The stop callback in the body is
    // destroyed before that, so it cannot refer to a job that is gone.
    for (processingJob* job = takeJob(nullptr); job; job = takeJob(job)) {
        const std::stop_callback onShutdown(stop, platform::RequestStop{job->cancel});
        run(*job, job->cancel.get_token());
    }
}

/// Ends the job that a worker has `finished` and gives it the next. With none left, the worker retires.
conversionQueue::processingJob* conversionQueue::takeJob(const processingJob* finished) {
    const auto held = table_.lock();
    const bool closing = workers_.token().stop_requested();
    // On closing, queued jobs are dropped as well, so a worker retires after its present job
    // instead of starting another.
    held->jobs.remove_if([&](const processingJob& job) { return &job == finished || (closing && job.state.Queued); });
    ++held->revision;

    const auto job =
        std::ranges::find_if(held->jobs, [](const processingJob& waiting) { return waiting.state.Queued; });
    if (job == held->jobs.end()) {
        --held->workers;
        return nullptr;
    }
    // Cleared under the same lock that found the job, so neither another worker nor a cancel still
    // treats it as waiting.
    job->state.Queued = false;
    job->state.StartedAt = services_.clock->wall();
    job->state.Progress = {job->state.Repair ? Phase::preparingRepair : Phase::preparingConversion};
    job->tracker.update(job->state.Progress, job->state);
    return &*job;
}

void conversionQueue::run(processingJob& job, const fault::Token& token) {
    // Taken first, to prove later that the file which is deleted is the one that was converted.
    const auto raw = snapshotFile(job.raw);
    const auto copy = convert(job, token);
    // Comes before the result is looked at, so that a conversion cut off by shutdown does not
    // leave a failure in the history.
    if (workers_.token().stop_requested()) {
        return log_.Write(Level::info, job.streamerID, "Processing interrupted on shutdown; raw FLV is preserved");
    }
    const auto processed = beginFinishing(job, copy);
    if (!processed) return failed(job, processed.error());

    // After a repair or a re-encoding the original stays, whatever the settings say. Repair is
    // also set when convert fell back to it by itself.
    const bool mayRemoveRaw = job.config.DeletesRaw() && !job.state.Repair && !copy->Reencoded;
    const auto removeRaw = [&]() -> fault::Result<void> {
        if (!raw) return std::unexpected(Wrap("the original FLV could not be checked before cleanup", raw.error()));
        return removeProcessedRaw(token, *raw, *processed);
    };
    logOutcome(job, *copy, store_.CompleteProcessing(job.raw, copy->Path, mayRemoveRaw, removeRaw));
}

fault::Result<ProcessedCopy> conversionQueue::convert(processingJob& job, const fault::Token& token) {
    const recording::ProgressCallback onProgress = [&](const recording::Progress& progress) { report(job, progress); };
    if (job.state.Repair) {
        log_.Write(Level::info, job.streamerID,
                   "Trying a tolerant MP4 repair; original FLV and existing copies are kept");
        return services_.repair(token, job.raw, onProgress, job.config);
    }
    log_.Write(Level::info, job.streamerID, "Creating a processed copy; raw FLV is kept until processing completes");
    const auto converted = services_.process(token, job.raw, onProgress, job.config);
    // There is no repair after a cancel, nor for an error that CanRepair turns down.
    if (converted || token.Done() || !recording::CanRepair(converted.error())) return converted;

    log_.WriteError(Level::warn, job.streamerID,
                    "Normal MP4 conversion failed: " + Reason(converted.error()) +
                        ". Trying tolerant repair; original FLV and existing copies are kept",
                    converted.error());
    auto held = table_.lock();
    // Set under the lock because states copies it. From here on run keeps the original, and failed
    // speaks of a repair.
    job.state.Repair = true;
    ++held->revision;
    // onProgress leads to report, which takes the lock itself.
    held.unlock();
    onProgress({Phase::preparingRepair});

    const auto repaired = services_.repair(token, job.raw, onProgress, job.config);
    if (repaired) return repaired;
    return std::unexpected(Action(Wrap("Normal conversion and automatic repair failed: " + Reason(repaired.error()),
                                       fault::Join({repaired.error(), converted.error()}))));
}

void conversionQueue::report(processingJob& job, const recording::Progress& progress) {
    const auto held = table_.lock();
    // Late progress must not overwrite the canceling phase, and a repeat must not raise the
    // revision, as that would force a new snapshot.
    if (job.cancel.stop_requested() || progress == job.state.Progress) return;
    job.tracker.update(progress, job.state);
    ++held->revision;
}

/// Makes sure that there is a copy. From then on the job cannot be cancelled.
fault::Result<fileIdentity> conversionQueue::beginFinishing(processingJob& job,
                                                            const fault::Result<ProcessedCopy>& copy) {
    // Tested before the copy's own error, since a stopped conversion may come back as an ordinary
    // failure.
    if (job.cancel.stop_requested()) return canceledByUser();
    TRY(copy);
    auto processed = snapshotFile(copy->Path);
    if (!processed || !processed->status.is_regular() || processed->status.size == 0) {
        return std::unexpected(
            Action(Wrap("the processed copy is missing or invalid; raw FLV kept", fault::ErrorOf(processed))));
    }

    const auto held = table_.lock();
    // Settles the race with cancel under the lock. If cancel came first, the flag is already false
    // and the copy is not used; if this comes first, cancel answers that the conversion has
    // already finished.
    if (!std::exchange(job.state.Cancelable, false)) return canceledByUser();
    job.tracker.update({Phase::finishing}, job.state);
    ++held->revision;
    return processed;
}

// Writes the reason to the history entry even after a cancel, but puts only other failures in the
// list for the app. Must be called without the table lock, which it takes at the end.
void conversionQueue::failed(const processingJob& job, const fault::Error& error) {
    const std::string reason = Reason(error);
    persist(store_, log_, [&](state::Data& data) {
        for (state::Recording& entry : data.Recordings) {
            if (entry.Path == job.raw) entry.Error = reason;
        }
    });
    const bool canceled = error.Is(platform::ErrorKind::cancelled);
    log_.WriteError(canceled ? Level::info : levelOf(error), job.streamerID,
                    (job.state.Repair ? "Recording repair failed: " : "Processed copy failed: ") + reason, error);
    if (!canceled) table_.lock()->failures.push_back({job.streamerID, job.raw, reason, job.state.Repair});
}

void conversionQueue::logOutcome(const processingJob& job, const ProcessedCopy& copy, const state::Cleanup& cleanup) {
    const std::string& id = job.streamerID;
    // Asked first because a deletion and an error can come together: the file is gone although
    // that could not be saved.
    if (cleanup.RawDeleted) {
        log_.Write(Level::info, id, "Processed copy ready; original FLV deleted");
        if (!cleanup.Err) return;
        log_.WriteError(Level::error, id,
                        "The raw FLV was deleted, but its cleanup status could not be saved: " + Reason(cleanup.Err) +
                            ". The processed copy is retained in history.",
                        cleanup.Err);
    } else if (cleanup.Err) {
        log_.WriteError(Level::warn, id,
                        "Processed copy ready; raw FLV kept because cleanup could not complete: " + Reason(cleanup.Err),
                        cleanup.Err);
    } else if (job.state.Repair && !copy.Diagnostics.empty()) {
        log_.WriteError(Level::warn, id,
                        "Repaired MP4 ready; damaged media may have been skipped or reconstructed. Original FLV kept",
                        Wrap("FFmpeg repair diagnostics", fault::Error(copy.Diagnostics)));
    } else if (job.state.Repair) {
        log_.Write(Level::info, id, "Repaired MP4 ready; original FLV and existing copies kept");
    } else if (copy.Reencoded) {
        log_.Write(Level::info, id, "Processed MP4 ready after re-encoding; raw FLV kept");
    } else {
        log_.Write(Level::info, id, "Processed copy ready; raw FLV kept");
    }
}

}  // namespace reelwatch::monitor
