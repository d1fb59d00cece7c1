#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "store/connection.h"
#include "store/records.h"
#include "store/settings.h"

namespace reelkeeper {

/// 0 without a path, or if the file cannot be examined.
[[nodiscard]] std::int64_t file_size_or_zero(const OptionalText& path);

/// Creates an empty file in `folder`, named `prefix`, six random letters or digits, `suffix`.
[[nodiscard]] platform::Result<platform::File> create_temporary_file(const platform::Path& folder,
                                                                     std::string_view prefix, std::string_view suffix,
                                                                     platform::Access access);

/// Creates the folder for a new recording of `room`. A room's own folder is named once and then kept, in the database
/// and in `room`, so that recordings stay together when the anchor takes another name.
[[nodiscard]] Result<platform::Path> prepare_recording_dir(const AppSettings& settings, Connection& db, LiveRoom& room);

}  // namespace reelkeeper
