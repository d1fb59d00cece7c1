#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "fault/error.h"
#include "platform/path.h"
#include "state/config.h"
#include "state/data.h"

namespace reelwatch::state {

struct DataUpdate {
    std::optional<state::Data> Data;  ///< Nothing if the caller's revision is the current one.
    std::uint64_t Revision = 0;
};

/// The raw file can be gone although there is an error: then only saving that fact failed.
struct Cleanup {
    bool RawDeleted = false;
    fault::MaybeError Err{};
};

/// The only reader and writer of config.json and data.json, for any number of threads. Readers get copies, and a
/// change is on the disk before anybody sees it.
class Store {
public:
    /// Changes a working copy; an error discards it. It runs under the store's lock, so it must not call the store.
    using Transaction = std::function<fault::Result<void>(state::Data&)>;

    /// Creates what is missing. A file that is damaged or invalid is an error, and is left untouched. Every error over
    /// one of the files names it in full, wherever the program was started.
    [[nodiscard]] static fault::Result<std::unique_ptr<Store>> Open(const platform::Path& folder);

    /// Deletes what writes of the two files left when they were killed. Only the instance that holds the folder may
    /// call it, before it opens the store: the draft of a write in progress would go too.
    static void RemoveDrafts(const platform::Path& folder);

    [[nodiscard]] const platform::Path& Directory() const { return dir_; }

    [[nodiscard]] state::Config Config() const;
    /// A secret that cannot be opened here reads as empty in `Config`, and says why here.
    [[nodiscard]] StoredSecrets Secrets() const;
    /// Validates and saves everything but the window's geometry, which belongs to `SaveWindow`. An empty secret that
    /// could not be opened stays as it was stored. A changed secret that cannot be protected keeps its stored form,
    /// and the error says so once the rest is saved.
    [[nodiscard]] fault::Result<void> SaveConfig(state::Config config);
    [[nodiscard]] fault::Result<void> SaveWindow(const Window& window);

    [[nodiscard]] state::Data Data() const;
    /// Spares the copy of the history.
    [[nodiscard]] std::vector<Streamer> Streamers() const;
    /// Starts at 1 and advances with every change of the data.
    [[nodiscard]] std::uint64_t DataRevision() const;
    [[nodiscard]] DataUpdate DataSince(std::uint64_t revision) const;

    /// Runs `transaction`, cuts the history to its limit and saves.
    [[nodiscard]] fault::Result<void> Update(const Transaction& transaction);

    /// Records the processed copy of a finished recording. Then, if `mayRemoveRaw` and the settings in force agree,
    /// calls `removeRaw` under the store's lock.
    [[nodiscard]] Cleanup CompleteProcessing(const platform::Path& raw, const platform::Path& processed,
                                             bool mayRemoveRaw, const std::function<fault::Result<void>()>& removeRaw);

    /// These three remove finished entries, never files. The first two tell how many.
    [[nodiscard]] fault::Result<std::size_t> ClearRecordingHistory();
    /// Removes entries whose files are known to be gone, which those on a disconnected drive are not.
    [[nodiscard]] fault::Result<std::size_t> PruneMissingRecordings();
    [[nodiscard]] fault::Result<void> RemoveRecording(std::string_view id);

private:
    explicit Store(platform::Path dir) : dir_(std::move(dir)) {}

    /// Both need `mu_` held for writing.
    [[nodiscard]] fault::Result<void> commit(state::Config config);
    [[nodiscard]] fault::Result<void> commit(state::Data data);
    [[nodiscard]] fault::Result<std::size_t> removeRecordings(const std::function<bool(const Recording&)>& unwanted);

    const platform::Path dir_;
    mutable std::shared_mutex mu_;
    state::Config config_ = Defaults();
    StoredSecrets secrets_;
    state::Data data_;
    std::uint64_t dataRevision_ = 1;
};

}  // namespace reelwatch::state
