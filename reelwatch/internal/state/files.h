#pragma once

#include "fault/error.h"
#include "platform/path.h"
#include "state/config.h"
#include "state/data.h"

// The two state files. Only the store uses this.

namespace reelwatch::state {

inline constexpr char configFile[] = "config.json";
inline constexpr char dataFile[] = "data.json";

/// `error`, ending with where the file at `path` is, so that a user who started the program from anywhere can find it
/// to mend it or move it away. An error that names the file in full already is left as it is.
[[nodiscard]] fault::Error aboutFile(const platform::Path& path, const fault::Error& error);

/// Reads the file over `value`, or creates it from `value` if there is none. A damaged file is left untouched.
[[nodiscard]] fault::Result<void> loadJSON(const platform::Path& folder, Config& value, StoredSecrets& secrets);
[[nodiscard]] fault::Result<void> loadJSON(const platform::Path& folder, Data& value);

/// Replaces the file in one step, and gives how it holds the secrets now. A changed secret that cannot be protected
/// keeps its stored form and what that opened to, and its `problem` says why; the rest is written all the same.
[[nodiscard]] fault::Result<StoredSecrets> writeJSON(const platform::Path& folder, Config value,
                                                     const StoredSecrets& before = {});
[[nodiscard]] fault::Result<void> writeJSON(const platform::Path& folder, const Data& value);

/// Deletes the drafts of both files that writes killed before their end left, and nothing else.
void removeDrafts(const platform::Path& folder);

}  // namespace reelwatch::state
