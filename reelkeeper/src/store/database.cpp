/*
 * Opens the SQLite file and brings its schema up to date on each open. A table is created if
 * absent and then given the columns that an older table lacks, so its CREATE must run before its
 * ALTERs. No version number is kept: what the schema already holds decides what is added, which
 * makes running the upgrade again harmless. The caller gets a database only once the whole upgrade
 * has passed.
 */
#include "store/database.h"

#include <algorithm>

#include "platform/file.h"

namespace reelkeeper {
namespace {

// IF NOT EXISTS leaves an existing table as it is. A column added only here would never reach
// older databases; it needs an entry in `upgrade` too.
constexpr std::string_view create_rooms = R"(CREATE TABLE IF NOT EXISTS live_rooms (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    platform TEXT NOT NULL,
    room_id TEXT NOT NULL,
    anchor_name TEXT DEFAULT '',
    room_title TEXT DEFAULT '',
    cover_url TEXT DEFAULT '',
    avatar_url TEXT DEFAULT '',
    is_live BOOLEAN DEFAULT 0,
    auto_record_enabled BOOLEAN DEFAULT 0,
    auto_record_daily_time TEXT,
    auto_record_until TEXT,
    last_schedule_trigger_date TEXT,
    created_at TEXT DEFAULT (datetime('now'))
))";

constexpr std::string_view create_tasks = R"(CREATE TABLE IF NOT EXISTS record_tasks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    room_id INTEGER NOT NULL,
    status TEXT DEFAULT 'waiting',
    start_time TEXT DEFAULT (datetime('now')),
    end_time TEXT,
    file_path TEXT,
    file_size INTEGER,
    trigger TEXT DEFAULT 'manual',
    FOREIGN KEY (room_id) REFERENCES live_rooms(id)
))";

constexpr std::string_view create_plans = R"(CREATE TABLE IF NOT EXISTS segment_outputs (
    task_id INTEGER PRIMARY KEY,
    output_json TEXT NOT NULL
))";

// The UNIQUE pair allows one row per part of a task, so a second plain insert for the same part
// fails.
constexpr std::string_view create_segments = R"(CREATE TABLE IF NOT EXISTS record_segments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    task_id INTEGER NOT NULL,
    segment_index INTEGER NOT NULL,
    file_path TEXT NOT NULL,
    file_size INTEGER NOT NULL DEFAULT 0,
    start_time TEXT NOT NULL,
    end_time TEXT,
    status TEXT NOT NULL DEFAULT 'recording',
    conversion_state TEXT NOT NULL DEFAULT 'idle',
    conversion_error TEXT,
    deleted INTEGER NOT NULL DEFAULT 0,
    UNIQUE(task_id, segment_index)
))";

struct Column {
    std::string_view name;
    std::string_view definition;
};

Result<std::string> column_name(Row& row) {
    std::int64_t position = 0;
    std::string name;
    TRY(row.read(position, name));
    return name;
}

// Names and definitions go into the SQL as text, because SQLite cannot bind identifiers; pass
// constants only. SQLite also wants a default other than NULL for a NOT NULL column added this
// way.
Result<int> add_column(Connection& db, std::string_view table, const Column& column) {
    return db.execute(fmt::format("ALTER TABLE {} ADD COLUMN {} {}", table, column.name, column.definition));
}

/// For the columns that every table made by this version has already, so that failing is the rule.
void try_adding_columns(Connection& db, std::string_view table, std::initializer_list<Column> columns) {
    for (const Column& column : columns) (void)add_column(db, table, column);
}

// The present names are read once, before the loop, so one list must not name a column twice.
// Unlike `try_adding_columns`, this reports a failing ALTER to the caller.
Result<void> add_missing_columns(Connection& db, std::string_view table, std::initializer_list<Column> columns) {
    TRY_ASSIGN(const auto present, db.query_all(fmt::format("PRAGMA table_info({})", table), {}, column_name));
    for (const Column& column : columns)
        if (std::ranges::find(present, column.name) == present.end()) TRY(add_column(db, table, column));
    return {};
}

// The steps share no transaction. If one fails, those before it stay, and the next open skips them
// and goes on from there.
Result<void> upgrade(Connection& db) {
    TRY(db.execute(create_rooms));
    try_adding_columns(db, "live_rooms",
                       {{"avatar_url", "TEXT DEFAULT ''"},
                        {"auto_record_enabled", "BOOLEAN DEFAULT 0"},
                        {"auto_record_daily_time", "TEXT"},
                        {"auto_record_until", "TEXT"},
                        {"last_schedule_trigger_date", "TEXT"}});
    TRY(add_missing_columns(db, "live_rooms",
                            {{"auto_monitor_mode", "TEXT NOT NULL DEFAULT 'window'"},
                             {"auto_record_retry_at", "TEXT"},
                             {"auto_record_error", "TEXT"},
                             {"auto_record_revision", "INTEGER NOT NULL DEFAULT 0"},
                             {"recording_folder", "TEXT"}}));

    TRY(db.execute(create_tasks));
    try_adding_columns(db, "record_tasks", {{"trigger", "TEXT DEFAULT 'manual'"}});
    TRY(add_missing_columns(db, "record_tasks", {{"recovery_from_task_id", "INTEGER"}}));

    TRY(db.execute(create_plans));
    TRY(db.execute(create_segments));
    return {};
}

}  // namespace

Result<Database> open_database(const platform::Path& path) {
    // SQLite creates a file but not its folders, so they come first. A bare file name has no
    // parent, and nothing is created for it.
    if (!path.parent().empty()) TRY(explain("创建数据库目录失败: {}", platform::create_folders(path.parent())));
    TRY_ASSIGN(Connection connection, Connection::open(path.text()));
    // Resolved after the open, when the file exists even on a first start.
    auto canonical = platform::canonical(path);
    if (!canonical) return fail("Invalid path: {}", path.text());
    TRY(upgrade(connection));
    return Database{std::move(connection), *std::move(canonical)};
}

}  // namespace reelkeeper
