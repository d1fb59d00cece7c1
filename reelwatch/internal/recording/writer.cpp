/*
 * Appends received bytes to a new file and sums up how the capture ended. `create` opens the file,
 * `write` takes the bytes as they come and flushes from time to time, and `finish` closes the file
 * and folds the copying, flush and close errors into one result. Nothing may be written after
 * `finish`, since the file is closed by then.
 */
#include "recording/writer.h"

#include "recording/failure.h"

namespace reelwatch::recording {
namespace {

fault::MaybeError driveFailure(const platform::Result<void>& result, const char* message) {
    return result ? fault::MaybeError() : needsAction(message, result.error()).error();
}

}  // namespace

platform::Result<syncWriter> syncWriter::create(const platform::Path& path, platform::Clock& clock) {
    TRY_ASSIGN(auto file, platform::File::open(path, platform::File::Mode::create_new, platform::Access::owner));
    return syncWriter(std::move(file), clock);
}

fault::Result<void> syncWriter::write(std::string_view bytes) {
    if (bytes.empty()) return {};
    if (const auto written = file_.write(bytes); !written) {
        return needsAction(
            "could not write incoming video to the raw FLV file; check disk space and folder permissions",
            written.error());
    }
    // No timer runs: a write does the flush once a second has passed. After a flush at 10.0 s, a
    // write at 10.4 s returns here and one at 11.0 s flushes.
    if (clock_->now() - lastFlush_ < std::chrono::seconds(1)) return {};
    const auto flushed = file_.flush();
    lastFlush_ = clock_->now();
    if (flushed) return {};
    return needsAction("could not synchronize incoming video to disk; check disk space and drive connectivity",
                       flushed.error());
}

Result syncWriter::finish(fault::MaybeError copyError) {
    // A failed flush does not skip the close, so both errors can reach the result.
    const auto flushError = driveFailure(
        file_.flush(), "could not synchronize the raw FLV to disk; check disk space and drive connectivity");
    const auto closeError =
        driveFailure(file_.close(), "could not close the raw FLV file safely; check the recording drive");

    // Whatever is not the disk's failure is the connection's: a cut, a reset or a stall.
    const bool interrupted = copyError && !fault::RequiresAction(copyError);
    if (interrupted) {
        copyError = fault::Wrap("the video connection was interrupted: " + fault::Reason(copyError), copyError);
    }
    fault::MaybeError error = fault::Join({copyError, flushError, closeError});
    if (!error && count() == 0) error = fault::Wrap("the video connection ended before any FLV data was received");
    // A cut after 5000 bytes with a good flush and close sets `TransportEnded`, while `Err` still
    // holds the interruption.
    return {.Path = path(),
            .Bytes = count(),
            .EndedAt = clock_->wall(),
            .Err = error,
            .TransportEnded = interrupted && count() > 0 && !flushError && !closeError};
}

}  // namespace reelwatch::recording
