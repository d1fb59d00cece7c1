/*
 * Keeps the settings, their stored secrets and the history in memory, in step with two files on
 * disk. Readers take a shared lock and return copies; a change takes the exclusive lock, edits a
 * copy and hands it to `commit`, which writes the file first and replaces the memory only if that
 * worked. Each change of the history raises `dataRevision_`, by which `DataSince` tells whether a
 * caller is up to date. `CompleteProcessing` departs from the file-first order once, after a raw
 * file has been deleted.
 */
#include "state/store.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/file.h"
#include "platform/text.h"
#include "state/files.h"

namespace reelwatch::state {
namespace {

using fault::Fail;
using platform::Path;

constexpr std::size_t mostRecordings = 2000;

/// Drops the oldest entries, but first those that hold nothing: a full disk makes them by the hundred.
void limitHistory(std::vector<Recording>& history) {
    // Walks from the oldest entry and stops as soon as the limit is met. With 2005 entries of
    // which 3 are finished and empty, those 3 go here and the 2 oldest of the rest go below.
    for (auto entry = history.begin(); entry != history.end() && history.size() > mostRecordings;) {
        entry = entry->Finished() && entry->Bytes <= EmptyRecordingSize ? history.erase(entry) : entry + 1;
    }
    if (history.size() > mostRecordings) history.erase(history.begin(), history.end() - mostRecordings);
}

/// The file does not say who wrote an entry's error, but every conversion's ends in these words and no capture's does.
bool isConversionError(std::string_view error) {
    // `CompleteProcessing` relies on this ending to clear an old conversion error, so the wording
    // of those messages must keep it.
    return platform::ascii_lower(error).ends_with("raw flv kept");
}

/// Tells a deleted file from one that is out of reach, asking about each folder once.
class absenceTest {
public:
    explicit absenceTest(const Path& recordingFolder) : root_(recordingFolder.normal()) {}

    // A missing file counts as deleted only if its folder, or the recording folder around it, is
    // still there. With `rec/anna` deleted but `rec` present, `rec/anna/a.flv` is gone; with `rec`
    // missing too, as on an unplugged drive, it is not.
    bool gone(const Path& path) {
        const auto status = platform::status(path);
        if (status || status.error().kind != platform::ErrorKind::not_found) return false;
        return folderExists(path.parent()) || (insideRoot(path) && folderExists(root_));
    }

private:
    bool folderExists(const Path& folder) {
        // Answers are kept for the life of this object, so a new pass needs a new one.
        const auto [known, added] = folders_.try_emplace(folder);
        if (added) known->second = platform::is_folder(folder);
        return known->second;
    }

    [[nodiscard]] bool insideRoot(const Path& path) const {
        // Climbs folder by folder until it meets the root or a path that is its own parent. Whole
        // paths are compared, so `rec2/a.flv` is not inside `rec`.
        Path folder = path.normal();
        while (folder != root_ && folder.parent() != folder) folder = folder.parent();
        return folder == root_;
    }

    Path root_;
    std::map<Path, bool> folders_;
};

}  // namespace

fault::Result<std::unique_ptr<Store>> Store::Open(const Path& folder) {
    TRY(platform::create_folders(folder, platform::Access::owner));
    std::unique_ptr<Store> store(new Store(folder));
    state::Config& config = store->config_;
    TRY(loadJSON(folder, config, store->secrets_));
    TRY(loadJSON(folder, store->data_));

    // Invalid settings stop the opening instead of being replaced by defaults, so the user can
    // mend the file.
    if (const auto valid = config.Validate(); !valid) {
        return std::unexpected(aboutFile(folder / configFile, fault::Annotate("config.json: ", valid.error())));
    }
    if (const std::int64_t version = store->data_.Version; version != 1) {
        const fault::Error unknown("unsupported data.json version " + std::to_string(version));
        return std::unexpected(aboutFile(folder / dataFile, unknown));
    }

    // This and the next change are made in memory; the file receives them with the next save of
    // the settings.
    config.DeleteRawAfterProcessing = config.DeletesRaw();
    // These options are what automatic processing does anyway.
    if (config.FFmpegArgs == "-map 0:v? -map 0:a? -c copy") config.FFmpegArgs.clear();
    return store;
}

void Store::RemoveDrafts(const Path& folder) {
    removeDrafts(folder);
}

Config Store::Config() const {
    const std::shared_lock lock(mu_);
    return config_;
}

fault::Result<void> Store::SaveConfig(state::Config config) {
    config.DeleteRawAfterProcessing = config.DeletesRaw();
    // Comes before `Validate`, so that the proxy is checked in the form in which it is saved.
    config.Proxy.SeparateCredentials(network::Config::Latest::address);
    TRY(config.Validate());
    const std::lock_guard lock(mu_);
    // The geometry has its own path through `SaveWindow`, and the caller's copy may be older than
    // the one held here.
    config.Window = config_.Window;
    // `commit` can put back an old secret that could not be replaced, so the wish is kept for the
    // comparison below. An error from `commit` means nothing was saved, while an error built from
    // `unsaved` means the rest was.
    const state::Config wanted = config;
    TRY(commit(std::move(config)));
    std::string unsaved;
    const auto note = [&](std::string_view secret, const platform::StoredSecret& stored) {
        unsaved += (unsaved.empty() ? "the other settings were saved, but the " : "; the ") + std::string(secret) +
                   " could not be stored: " + stored.problem;
    };
    if (config_.Cookie != wanted.Cookie) note("TikTok cookie", secrets_.Cookie);
    if (config_.Proxy.Password != wanted.Proxy.Password) note("proxy password", secrets_.ProxyPassword);
    if (!unsaved.empty()) return Fail(unsaved);
    return {};
}

StoredSecrets Store::Secrets() const {
    const std::shared_lock lock(mu_);
    return secrets_;
}

fault::Result<void> Store::SaveWindow(const Window& window) {
    const std::lock_guard lock(mu_);
    state::Config config = config_;
    config.Window = window;
    return commit(std::move(config));
}

// Needs the exclusive lock. The secrets are set to what the file's stored forms open to, so the
// memory does not show a new secret that the file lacks.
fault::Result<void> Store::commit(state::Config config) {
    TRY_ASSIGN(secrets_, writeJSON(dir_, config, secrets_));
    config.Cookie = secrets_.Cookie.opened;
    config.Proxy.Password = secrets_.ProxyPassword.opened;
    config_ = std::move(config);
    return {};
}

Data Store::Data() const {
    const std::shared_lock lock(mu_);
    return data_;
}

std::vector<Streamer> Store::Streamers() const {
    const std::shared_lock lock(mu_);
    return data_.Streamers;
}

std::uint64_t Store::DataRevision() const {
    const std::shared_lock lock(mu_);
    return dataRevision_;
}

DataUpdate Store::DataSince(std::uint64_t revision) const {
    const std::shared_lock lock(mu_);
    // An equal revision avoids copying the history. A caller at 4 while the store is at 6 gets the
    // whole data and 6, not the differences.
    if (revision == dataRevision_) return {std::nullopt, revision};
    return {data_, dataRevision_};
}

// The transaction runs under the exclusive lock, so it must not call the store, which would lock
// again. Its error discards the copy; its success raises the revision even if it changed nothing.
fault::Result<void> Store::Update(const Transaction& transaction) {
    const std::lock_guard lock(mu_);
    state::Data data = data_;
    TRY(transaction(data));
    limitHistory(data.Recordings);
    return commit(std::move(data));
}

fault::Result<void> Store::commit(state::Data data) {
    TRY(writeJSON(dir_, data));
    data_ = std::move(data);
    ++dataRevision_;
    return {};
}

// Saves the path of the copy before the raw file is removed, so a crash in between leaves both
// files and an entry that knows the copy. The first field of the result tells whether the raw file
// was removed. `removeRaw` runs under the lock and must not call the store.
Cleanup Store::CompleteProcessing(const Path& raw, const Path& processed, bool mayRemoveRaw,
                                  const std::function<fault::Result<void>()>& removeRaw) {
    if (raw.empty() || processed.empty() || raw.normal() == processed.normal()) {
        return {false, fault::Error("the processed copy must be a separate file")};
    }
    const std::lock_guard lock(mu_);
    state::Data data = data_;
    const auto entry = std::ranges::find(data.Recordings, raw, &Recording::Path);
    // An entry that has left the history is no error, but its raw file is kept.
    if (entry == data.Recordings.end()) return {};
    if (!entry->Finished()) return {false, fault::Error("the recording has not been finalized")};

    entry->ProcessedPath = processed;
    if (isConversionError(entry->Error)) entry->Error.clear();
    // Passes a copy, so `entry` still points into `data` and can be used below.
    if (const auto saved = commit(data); !saved) {
        return {false, fault::Annotate("save processed recording: ", saved.error())};
    }

    // Reads the settings as they are now, so switching deletion off during a conversion still
    // keeps the raw file.
    if (!mayRemoveRaw || !config_.DeletesRaw() || entry->RawDeleted) return {};
    if (!removeRaw) return {false, fault::Error("raw cleanup is unavailable")};
    if (const auto removed = removeRaw(); !removed) return {false, removed.error()};

    // The file is gone whether or not that can be saved, so this once the memory runs ahead of the disk.
    entry->RawDeleted = true;
    data_ = std::move(data);
    ++dataRevision_;
    const auto saved = writeJSON(dir_, data_);
    return {true, saved ? fault::MaybeError() : fault::Annotate("save raw cleanup status: ", saved.error())};
}

// Spares unfinished entries whatever `unwanted` says, so a running capture keeps its entry.
fault::Result<std::size_t> Store::removeRecordings(const std::function<bool(const Recording&)>& unwanted) {
    std::size_t removed = 0;
    TRY(Update([&](state::Data& data) -> fault::Result<void> {
        removed =
            std::erase_if(data.Recordings, [&](const Recording& entry) { return entry.Finished() && unwanted(entry); });
        return {};
    }));
    return removed;
}

fault::Result<std::size_t> Store::ClearRecordingHistory() {
    return removeRecordings([](const Recording&) { return true; });
}

fault::Result<std::size_t> Store::PruneMissingRecordings() {
    using recordingPaths = std::pair<Path, Path>;
    absenceTest files(Config().RecordingPath);
    std::map<std::string, recordingPaths> missing;
    for (const Recording& entry : Data().Recordings) {
        // Both files must be gone: an entry whose raw file was deleted after processing stays
        // while its copy exists.
        if (entry.Finished() && !entry.Path.empty() && files.gone(entry.Path) &&
            (entry.ProcessedPath.empty() || files.gone(entry.ProcessedPath))) {
            missing[entry.ID] = {entry.Path, entry.ProcessedPath};
        }
    }
    // Returns before `Update`, which would rewrite the file and raise the revision for nothing.
    if (missing.empty()) return 0;

    // No lock was held meanwhile, and an entry may have received a copy.
    return removeRecordings([&](const Recording& entry) {
        // Removes an entry only if its paths are still the ones that were checked.
        const auto found = missing.find(entry.ID);
        return found != missing.end() && found->second == recordingPaths(entry.Path, entry.ProcessedPath);
    });
}

fault::Result<void> Store::RemoveRecording(std::string_view id) {
    // Either refusal ends the transaction before the commit, so the file and the revision stay as
    // they were.
    return Update([&](state::Data& data) -> fault::Result<void> {
        const auto entry = std::ranges::find(data.Recordings, id, &Recording::ID);
        if (entry == data.Recordings.end()) return Fail("recording is no longer in history");
        if (!entry->Finished()) return Fail("active recordings remain in history until finalized");
        data.Recordings.erase(entry);
        return {};
    });
}

}  // namespace reelwatch::state
