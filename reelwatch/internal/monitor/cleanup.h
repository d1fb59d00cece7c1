#pragma once

#include "fault/error.h"
#include "fault/token.h"
#include "platform/file.h"

namespace reelwatch::monitor {

/// A file as it was at one moment.
struct fileIdentity {
    platform::Path path;
    platform::FileStatus status;
};

/// Follows no link. Callers must refuse what is not a regular file.
[[nodiscard]] fault::Result<fileIdentity> snapshotFile(const platform::Path& path);

[[nodiscard]] bool hasFLVExtension(const platform::Path& path);

/// Deletes the raw file, but only if it and its copy are two files, and both still as they were.
[[nodiscard]] fault::Result<void> removeProcessedRaw(const fault::Token& token, const fileIdentity& raw,
                                                     const fileIdentity& processed);

}  // namespace reelwatch::monitor
