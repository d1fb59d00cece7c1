#pragma once

#include <string>

#include "store/database.h"

namespace reelkeeper {

inline constexpr std::string_view too_busy_to_migrate = "有任务正在录制或结束处理中，请等待结束后再迁移数据库";

/// Copies `db` into a new file, checks the copy, names it in the settings and makes `db` use it. Returns its canonical
/// path. The old file stays as it is; after a failure it is still the one in use, and the new one is gone.
[[nodiscard]] Result<std::string> migrate_database(Database& db, const std::string& new_path,
                                                   const platform::Path& settings_file);

}  // namespace reelkeeper
