/*
 * Gives a finished MP4 its final name without replacing an existing file, and flushes it before
 * and after. publish names the file by hard link or, failing that, by an exclusive copy, and
 * flushes the folder last. nextCopyPath finds a free name but does not reserve it, so a name taken
 * in the meantime comes back as an error from publish.
 */
#include "recording/publish.h"

#include <fmt/format.h>

#include <vector>

#include "platform/file.h"
#include "recording/failure.h"

namespace reelwatch::recording {
namespace {

using platform::ErrorKind;
using platform::File;
using platform::Path;

constexpr int mostCopies = 9999;

fault::Result<void> syncProcessedCopy(const Path& path) {
    TRY_ASSIGN(const platform::FileStatus named, platform::link_status(path));
    if (!named.is_regular() || named.size == 0) return fault::Fail("the processed copy is not a regular nonempty file");
    TRY_ASSIGN(File file, File::open(path, File::Mode::update));
    // The name was looked up before the file was opened. Equal ids show that both steps reached
    // the same file.
    if (const auto opened = file.status(); !opened || opened->id != named.id) {
        return fault::Fail("the processed copy changed before synchronization");
    }
    TRY(platform::restrict_to_owner(path));
    TRY(file.flush());
    return file.close();
}

// An empty read marks the end of the source. The token is checked before each block of 128 KiB, so
// a cancel waits for one block at most. Flush and close can still report a failed write, so their
// results count too.
fault::Result<void> copyContents(const fault::Token& token, File& source, File target) {
    std::vector<char> buffer(128 * 1024);
    while (true) {
        TRY(token.Check());
        TRY_ASSIGN(const std::size_t count, source.read(buffer));
        if (count == 0) break;
        TRY(target.write({buffer.data(), count}));
    }
    TRY(target.flush());
    return target.close();
}

// A name that is taken ends the attempt at once. After any other link failure the contents are
// copied instead.
fault::Result<void> giveName(const fault::Token& token, const Path& finished, const Path& target) {
    const auto linked = platform::hard_link(finished, target);
    if (linked) return {};
    if (linked.error().kind == ErrorKind::exists) {
        return needsAction("the processed output already exists; raw FLV kept", linked.error());
    }
    const auto copied = copyProcessedExclusive(token, finished, target);
    if (copied) return {};
    // A copy that was canceled must not be reported as a problem with disk space or permissions.
    if (token.Done()) return processingFailure(token.Err(), copied.error(), {}, steps::publish);
    return needsAction("could not publish the processed copy; check disk space and folder permissions. Raw FLV kept",
                       copied.error());
}

}  // namespace

fault::Result<Path> nextCopyPath(const Path& raw, std::string_view kind) {
    for (int number = 1; number <= mostCopies; ++number) {
        const Path candidate =
            raw.with_extension(number == 1 ? fmt::format(".{}.mp4", kind) : fmt::format(".{}-{}.mp4", kind, number));
        const auto status = platform::link_status(candidate);
        // Only not_found means that the name is free. A name in use moves on to the next number,
        // and any other error ends the search, as it says nothing about the name.
        if (!status && status.error().kind == ErrorKind::not_found) return candidate;
        TRY(status);
    }
    return fault::Fail("too many processed copies already exist");
}

fault::Result<void> copyProcessedExclusive(const fault::Token& token, const Path& source, const Path& target) {
    TRY(token.Check());
    TRY_ASSIGN(File from, File::open(source));
    TRY_ASSIGN(File to, File::open(target, File::Mode::create_new, platform::Access::owner));
    // Set up only after create_new has succeeded, so a file that was there before is not removed.
    // Until keep is called, every early return removes the partial target.
    platform::Temporary unfinished(target);
    TRY(copyContents(token, from, std::move(to)));
    unfinished.keep();
    return {};
}

fault::Result<void> flushCopy(const Path& finished) {
    if (const auto synced = syncProcessedCopy(finished); !synced) {
        return needsAction("the processed copy could not be safely synchronized to disk; raw FLV kept", synced.error());
    }
    return {};
}

fault::Result<void> publish(const fault::Token& token, const Path& finished, const Path& target) {
    TRY(flushCopy(finished));
    // Making a hard link does not check the token, so this is the last chance to stop before the
    // name appears.
    if (const auto stopped = token.Err()) return processingFailure(stopped, *stopped, {}, steps::publish);
    TRY(giveName(token, finished, target));
    // The name may now belong to a fresh copy and not to the file flushed above, so it goes
    // through the same checks.
    if (const auto synced = syncProcessedCopy(target); !synced) {
        return needsAction("the published processed copy could not be safely synchronized to disk; raw FLV kept",
                           synced.error());
    }
    // The raw file may be deleted next, and a power cut must not keep that deletion but lose this name.
    (void)platform::flush_folder(target.parent());
    return {};
}

}  // namespace reelwatch::recording
