#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "monitor/cleanup.h"
#include "monitor/engine.h"
#include "monitor/tracker.h"
#include "platform/task.h"

namespace reelwatch::monitor {

enum class jobKind { conversion, repair };

/// The engine's conversion jobs: at most one for each raw file, run two at a time in the order of asking. Any thread
/// may call it. Its lock comes after the engine's, and nothing slow is done under it.
class conversionQueue {
public:
    conversionQueue(state::Store& store, logging::Log& log, Services services)
        : store_(store), log_(log), services_(std::move(services)) {}

    /// Does nothing and returns false if the file has a job already, or after `requestStop`.
    bool processCopy(const std::string& streamerID, const platform::Path& raw, const state::Config& config,
                     jobKind kind = jobKind::conversion);
    /// At the user's request, and so with the settings now in force.
    [[nodiscard]] fault::Result<void> retryProcessing(const std::string& recordingID, jobKind kind);
    [[nodiscard]] fault::Result<void> cancel(const std::string& recordingID);

    [[nodiscard]] std::vector<ProcessingFailure> takeFailures() { return std::exchange(table_.lock()->failures, {}); }
    /// Advances with every change of a job.
    [[nodiscard]] std::uint64_t revision() const { return table_.lock()->revision; }
    [[nodiscard]] std::pair<std::uint64_t, std::shared_ptr<const ProcessingStates>> states() const;

    /// Interrupts every job, recording no failure.
    void requestStop() { workers_.request_stop(); }
    void join() { workers_.join(); }

private:
    struct processingJob {
        const std::string streamerID;
        const std::string recordingID;
        const platform::Path raw;
        const state::Config config;
        std::stop_source cancel;
        // The table's lock guards these two. Only the job's worker changes `Repair`, so it may read that without.
        ProcessingState state;
        conversionProgress tracker;
    };

    struct table {
        std::list<processingJob> jobs;
        int workers = 0;
        std::uint64_t revision = 0;
        std::vector<ProcessingFailure> failures;
    };

    [[nodiscard]] fault::Result<void> requeue(const state::Recording& entry, jobKind kind);

    void work(std::stop_token stop);
    [[nodiscard]] processingJob* takeJob(const processingJob* finished);
    void run(processingJob& job, const fault::Token& token);
    [[nodiscard]] fault::Result<recording::ProcessedCopy> convert(processingJob& job, const fault::Token& token);
    void report(processingJob& job, const recording::Progress& progress);
    [[nodiscard]] fault::Result<fileIdentity> beginFinishing(processingJob& job,
                                                             const fault::Result<recording::ProcessedCopy>& copy);
    void failed(const processingJob& job, const fault::Error& error);
    void logOutcome(const processingJob& job, const recording::ProcessedCopy& copy, const state::Cleanup& cleanup);

    state::Store& store_;
    logging::Log& log_;
    const Services services_;
    platform::Guarded<table> table_;
    platform::TaskGroup workers_;
};

}  // namespace reelwatch::monitor
