#pragma once

#include <string_view>

#include "fault/error.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "recording/capture.h"

namespace reelwatch::recording {

/// Writes one raw file, and flushes it to disk once a second. Every failure of its own needs the user's action.
class syncWriter {
public:
    /// Never overwrites.
    [[nodiscard]] static platform::Result<syncWriter> create(const platform::Path& path, platform::Clock& clock);

    [[nodiscard]] fault::Result<void> write(std::string_view bytes);
    /// Flushes and closes the file. `copyError` is what ended the copying, if that was a failure.
    [[nodiscard]] Result finish(fault::MaybeError copyError);

    [[nodiscard]] const platform::Path& path() const { return file_.path(); }
    [[nodiscard]] std::int64_t count() const { return file_.written(); }
    [[nodiscard]] platform::Clock& clock() const { return *clock_; }

private:
    syncWriter(platform::File file, platform::Clock& clock) : file_(std::move(file)), clock_(&clock) {}

    platform::File file_;
    platform::Clock* clock_;
    platform::Instant lastFlush_ = clock_->now();
};

}  // namespace reelwatch::recording
