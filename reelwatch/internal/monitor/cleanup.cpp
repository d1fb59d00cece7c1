/*
 * Identifies files by their status at one moment and deletes an original only if that identity
 * still holds. A caller takes a snapshot of both files and hands the two to removeProcessedRaw,
 * which takes new ones and compares. A mismatch, a failed check or an empty copy leaves the
 * original in place.
 */
#include "monitor/cleanup.h"

#include "platform/text.h"

namespace reelwatch::monitor {
namespace {

bool unchanged(const fileIdentity& before, const fault::Result<fileIdentity>& now) {
    return now && now->status.is_regular() && now->status == before.status;
}

}  // namespace

fault::Result<fileIdentity> snapshotFile(const platform::Path& path) {
    TRY_ASSIGN(const platform::FileStatus first, platform::link_status(path));
    if (!first.is_regular()) return fileIdentity{path, first};
    TRY_ASSIGN(const auto file, platform::File::open(path));
    TRY_ASSIGN(const platform::FileStatus opened, file.status());
    TRY_ASSIGN(const platform::FileStatus second, platform::link_status(path));
    // The path is looked up before and after the opening. All three must agree, or the file was
    // altered or replaced meanwhile.
    if (first != opened || second != opened) {
        return fault::Fail("the recording changed while its file identity was being checked");
    }
    return fileIdentity{path, opened};
}

bool hasFLVExtension(const platform::Path& path) {
    return platform::equal_ignoring_ascii_case(path.extension(), ".flv");
}

fault::Result<void> removeProcessedRaw(const fault::Token& token, const fileIdentity& raw,
                                       const fileIdentity& processed) {
    if (!hasFLVExtension(raw.path)) return fault::Fail("the original FLV could not be identified safely");
    const auto rawNow = snapshotFile(raw.path);
    const auto processedNow = snapshotFile(processed.path);
    // Equal ids mean that both paths lead to one file, so there would be no separate copy.
    if (!unchanged(raw, rawNow) || !unchanged(processed, processedNow) || processed.status.size == 0 ||
        raw.status.id == processed.status.id) {
        return std::unexpected(
            fault::Wrap("the original or processed file changed or could not be checked; cleanup was skipped",
                        fault::Join({fault::ErrorOf(rawNow), fault::ErrorOf(processedNow)})));
    }
    // The last chance to cancel, as nothing here can undo the deletion.
    TRY(token.Check());
    const auto removed = platform::remove_file(raw.path);
    if (removed) return {};
    return std::unexpected(fault::Wrap(
        "the original FLV could not be deleted; check file access and folder permissions", removed.error()));
}

}  // namespace reelwatch::monitor
