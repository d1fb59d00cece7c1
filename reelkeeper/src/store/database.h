#pragma once

#include "platform/path.h"
#include "store/connection.h"

namespace reelkeeper {

/// The open database: the one connection, and the canonical path of its file.
struct Database : Connection {
    platform::Path path;
};

/// Opens or creates the file, with its folders, and brings the tables of an older version up to date.
[[nodiscard]] Result<Database> open_database(const platform::Path& path);

}  // namespace reelkeeper
