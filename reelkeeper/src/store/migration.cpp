/*
 * Moves the running program to a copy of its database at a new path. The target file is claimed
 * first, then filled through SQLite's backup interface, checked, and entered in the settings file;
 * only then does the copy replace the open database. Until that last step `db` stays on the old
 * file, which is never deleted here.
 */
#include "store/migration.h"

#include <sqlite3.h>

#include "platform/file.h"
#include "platform/text.h"
#include "store/rooms.h"
#include "store/settings.h"
#include "store/tasks.h"

namespace reelkeeper {
namespace {

using platform::Path;

Result<void> create_target(const Path& target, const Path& current) {
    if (platform::trim(target.text()).empty()) return fail("迁移目标路径不能为空");
    if (const auto resolved = platform::canonical(target); resolved && *resolved == current)
        return fail("迁移目标就是当前数据库");

    const auto status = platform::link_status(target);
    if (status) return fail("迁移目标已存在，请选择一个尚不存在的数据库文件");
    if (status.error().kind != platform::ErrorKind::not_found)
        return fail("检查迁移目标失败: {}", status.error().message);

    if (!target.parent().empty()) TRY(explain("创建目标目录失败: {}", platform::create_folders(target.parent())));
    // `create_new` fails if a file has appeared since the check above, so no existing file is
    // overwritten.
    TRY(explain("创建目标数据库失败: {}", platform::File::open(target, platform::File::Mode::create_new)));
    return {};
}

Result<void> copy_pages(Connection& source, Connection& copy) {
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup) return fail("创建数据库备份失败: {}", sqlite3_errmsg(copy.handle()));
    // -1 copies all pages in one step, so success is SQLITE_DONE. The backup object must be
    // finished whatever the outcome, before any return.
    const int code = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);

    if (code == SQLITE_DONE) return {};
    if (code == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return fail("数据库正被占用，备份未完成，请稍后重试");
    return fail("备份数据库失败: {}", sqlite3_errstr(code));
}

// `quick_check` gives the single row "ok", or rows that describe problems, the first of which is
// reported. Listing rooms and tasks then shows that their rows can still be read into our types;
// the lists themselves are dropped.
Result<void> verify(Connection& copy) {
    TRY_ASSIGN(const auto verdict,
               explain("验证数据库备份失败: {}", copy.query_one<std::string>("PRAGMA quick_check")));
    if (verdict != "ok") return fail("数据库备份完整性检查失败: {}", verdict);
    TRY(explain("验证房间数据失败: {}", list_rooms(copy)));
    TRY(explain("验证任务数据失败: {}", list_tasks(copy)));
    return {};
}

// Starts from the file's present content, so that only the path changes.
Result<void> save_db_path_setting(const Path& settings_file, const Path& database) {
    TRY_ASSIGN(AppSettings settings, read_settings_file(settings_file));
    settings.db_path = database.text();
    TRY(save_settings_file(settings, settings_file));  // It changes no secret, so it keeps them all as they were.
    return {};
}

// The settings are written last, so a failed copy or check leaves them naming the old database. On
// failure the local connection is destroyed on return, before the caller removes the file.
Result<Database> backup_database(const Path& target, Connection& source, const Path& settings_file) {
    // SQLite would read a name such as "file:old.db" as a URI, and overwrite another file than the one we created.
    TRY_ASSIGN(Path path, explain("解析目标路径失败: {}", platform::canonical(target)));
    TRY_ASSIGN(Connection copy, explain("打开目标数据库失败: {}", Connection::open(path.text())));
    TRY(copy_pages(source, copy));
    TRY(verify(copy));
    TRY(save_db_path_setting(settings_file, path));
    return Database{std::move(copy), std::move(path)};
}

}  // namespace

Result<std::string> migrate_database(Database& db, const std::string& new_path, const Path& settings_file) {
    TRY_ASSIGN(const bool busy, store_is_busy(db));
    if (busy) return fail("{}", too_busy_to_migrate);
    // A failure here returns without removing anything, because the file at the target may not be
    // ours. From the next line on it is, and a failure cleans it up.
    TRY(create_target(new_path, db.path));

    auto copy = backup_database(new_path, db, settings_file);
    if (!copy) {
        if (const auto removed = platform::remove_file(new_path); !removed)
            return fail("{}；清理未完成的目标数据库失败: {}", copy.error(), removed.error().message);
        return std::unexpected(copy.error());
    }
    // Replaced in place, so whoever holds a reference to `db` works on the new file from here on.
    db = *std::move(copy);
    return db.path.text();
}

}  // namespace reelkeeper
