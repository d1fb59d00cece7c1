#pragma once

#include <string_view>

#include "fault/error.h"
#include "fault/token.h"
#include "platform/path.h"

namespace reelwatch::recording {

/// The first free name beside `raw` for a copy of this kind: "clip.kind.mp4", "clip.kind-2.mp4" and so on.
[[nodiscard]] fault::Result<platform::Path> nextCopyPath(const platform::Path& raw, std::string_view kind);

/// Makes a finished file durable under the name `target`, which must still be free.
[[nodiscard]] fault::Result<void> publish(const fault::Token& token, const platform::Path& finished,
                                          const platform::Path& target);

/// For drives without hard links. After a failure there is no `target`.
[[nodiscard]] fault::Result<void> copyProcessedExclusive(const fault::Token& token, const platform::Path& source,
                                                         const platform::Path& target);

/// Returns once the copy is on the disk. `publish` does this too, and then finds little left to do.
[[nodiscard]] fault::Result<void> flushCopy(const platform::Path& finished);

}  // namespace reelwatch::recording
