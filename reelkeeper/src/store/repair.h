#pragma once

#include "store/connection.h"
#include "store/records.h"

namespace reelkeeper {

/// Closes a running task that nobody will finish, and its parts: as interrupted if anything was recorded, else as
/// failed. A folder or manifest that cannot be read does not stop it; only the database can.
[[nodiscard]] Result<void> repair_task(Connection& db, Id task_id, platform::Time now);

/// Does that for every running task, and fails every unfinished conversion. Nothing may be at work meanwhile.
[[nodiscard]] Result<void> repair_interrupted_work(Connection& db, platform::Time now);

}  // namespace reelkeeper
