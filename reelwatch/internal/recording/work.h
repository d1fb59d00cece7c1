#pragma once

#include "platform/error.h"
#include "platform/file.h"

namespace reelwatch::recording {

/// The private folder of one conversion, which is removed with this object.
class workFolder {
public:
    [[nodiscard]] static platform::Result<workFolder> create(const platform::Path& parent);

    [[nodiscard]] const platform::Path& path() const { return folder_.path(); }

private:
    workFolder(platform::Temporary folder, platform::File lock) : folder_(std::move(folder)), lock_(std::move(lock)) {}

    platform::Temporary folder_;
    platform::File lock_;  ///< Held for as long as the folder is in use. The system frees it if we are killed.
};

/// Removes the work folders in `parent` that a killed process left behind, each of which can be larger than its
/// recording. Those in use, by any process, stay.
void RemoveAbandonedWork(const platform::Path& parent);

}  // namespace reelwatch::recording
