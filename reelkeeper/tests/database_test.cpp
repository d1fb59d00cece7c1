/*
 * Tests the store against real SQLite files in a temporary home: opening and upgrading a database,
 * the statements on rooms and tasks, the names of files and folders, and the move to another file.
 * Many tests cause a failure on purpose and then check that rows, files and settings are as they
 * were before. Where a fixture provides `db`, it holds one room, and `task` reads a task back from
 * the database, so the checks see what was stored and not what a call returned.
 */
#include "store/files.h"
#include "store/migration.h"
#include "store/names.h"
#include "stored_room.h"

namespace reelkeeper {
namespace {

using Opening = InHome;
using Statements = StoredRoom;
using Folders = StoredRoom;
using Migration = StoredRoom;

TEST_F(Opening, UpgradesAnOldDatabaseAndKeepsItsRows) {
    const Path file = home / "old.db";
    // Builds the tables with fewer columns than the program reads now. The connection is a
    // temporary and closes at the end of this statement, before `open_database` opens the same
    // file.
    must(must(Connection::open(file.text()))
             .execute_all({"CREATE TABLE live_rooms (id INTEGER PRIMARY KEY, platform TEXT, room_id TEXT, anchor_name "
                           "TEXT, room_title TEXT, cover_url TEXT, is_live BOOLEAN, created_at TEXT)",
                           "CREATE TABLE record_tasks (id INTEGER PRIMARY KEY, room_id INTEGER, status TEXT, "
                           "start_time TEXT, end_time TEXT, file_path TEXT, file_size INTEGER)",
                           "INSERT INTO live_rooms VALUES (7, 'douyin', '1', '甲\"', 't', '', 1, 'then')",
                           "INSERT INTO record_tasks VALUES (3, 7, 'stopped', 'then', NULL, 'D:\\a.flv', 9)"},
                          {}));
    // The first round upgrades; the second opens the upgraded file and must find the same rows, so
    // an upgrade may not fail or change anything when it runs again. Columns that were absent show
    // their defaults, such as "window" and "manual".
    for (int start = 0; start < 2; ++start) {
        Database db = must(open_database(file));
        EXPECT_EQ(json_text(must(list_rooms(db))),
                  R"([{"id":7,"platform":"douyin","room_id":"1","anchor_name":"甲\"","recording_folder":null,)"
                  R"("room_title":"t","cover_url":"","avatar_url":"","is_live":true,"created_at":"then",)"
                  R"("auto_record_enabled":false,"auto_monitor_mode":"window","auto_record_retry_at":null,)"
                  R"("auto_record_error":null,"auto_record_revision":0,"auto_record_daily_time":null,)"
                  R"("auto_record_until":null,"last_schedule_trigger_date":null}])");
        EXPECT_EQ(json_text(must(list_tasks(db))),
                  R"([{"id":3,"room_id":7,"status":"stopped","start_time":"then","end_time":null,)"
                  R"("file_path":"D:\\a.flv","file_size":9,"trigger":"manual","recovery_from_task_id":null,)"
                  R"("segment_output":null,"segments":[]}])");
    }
}

TEST_F(Opening, RefusesWhatIsNoDatabaseAndLeavesItAlone) {
    const std::string junk(4096, 'x');
    must(platform::write_file(home / "junk", junk));
    EXPECT_EQ(error_of(open_database(home / "junk")), "file is not a database");
    // `junk` is a file, so the folder `a` cannot be made beneath it.
    EXPECT_THAT(error_of(open_database(home / "junk" / "a" / "b.db")), StartsWith("创建数据库目录失败: "));
    // SQLite could take this name for a database in memory, whose rows would be lost on closing,
    // so it is refused as a path.
    EXPECT_EQ(error_of(open_database("file::memory:")), "Invalid path: file::memory:");
    EXPECT_EQ(content_of(home / "junk"), junk);
}

TEST_F(Statements, KeepKnownTextsAndRaiseTheStoredRevision) {
    // The anchor's name is left empty, and an empty text keeps the stored one; otherwise an
    // incomplete answer would erase what is known.
    const LiveRoom room = must(update_room_info(db, room_id, {.room_title = "新标题", .is_live = true}));
    EXPECT_EQ(room.anchor_name, "主播\"甲");
    EXPECT_EQ(room.room_title, "新标题");
    EXPECT_TRUE(room.is_live);
    EXPECT_EQ(must(save_room_auto_state(db, room)).auto_record_revision, 1);
    // Saves the same object again, whose own revision is still 0. The result is 2 and not 1,
    // because the number is raised from the stored value.
    EXPECT_EQ(must(save_room_auto_state(db, room)).auto_record_revision, 2);
    EXPECT_EQ(error_of(update_room_info(db, 99, {})), "Query returned no rows");
}

TEST_F(Statements, FailOnDamagedRows) {
    // Stored words are case-sensitive, and an unknown mode is an error rather than a silent
    // default.
    must(db.execute("UPDATE live_rooms SET auto_monitor_mode = 'Window'"));
    EXPECT_EQ(error_of(list_rooms(db)), "无效的监控模式");
    // The mode is still damaged, but the name is read first and so is the one reported. Indexes
    // count from 0: id, platform, room_id, anchor_name.
    must(db.execute("UPDATE live_rooms SET anchor_name = NULL"));
    EXPECT_EQ(error_of(list_rooms(db)), "Invalid column type Null at index: 3, name: anchor_name");

    const Id id = add_segmented_task("a", 1).id;
    // A plan may also be stored as an array, whose values are taken in the order of the fields:
    // the third is the manifest's path. An object must have its fields by name, as the next case
    // shows.
    must(db.execute(R"(UPDATE segment_outputs SET output_json = '["p","o","m",60]')"));
    EXPECT_EQ(task(id).segment_output->manifest_path, "m");
    must(db.execute(R"(UPDATE segment_outputs SET output_json = '{"file_prefix":"p"}')"));
    EXPECT_EQ(error_of(list_tasks(db)), "Conversion error from type Text at index: 0, missing field `output_pattern`");
}

TEST_F(Statements, KeepTheEndTimeAtWhichFinalizingFirstBegan) {
    const Id id = add_task(TaskStatus::recording, "a.flv");
    must(mark_task_finalizing(db, id, 1));
    ASSERT_TRUE(task(id).end_time);
    // The marker replaces the real time, because `datetime('now')` counts whole seconds and two
    // calls within one second could not be told apart.
    must(db.execute("UPDATE record_tasks SET end_time = 'first'"));
    must(mark_task_finalizing(db, id, 2));
    must(close_task(db, id, {.status = TaskStatus::completed, .file_size = 3}));
    EXPECT_EQ(task(id).end_time, "first");
    EXPECT_EQ(task(id).file_path, "a.flv");
    // The task is completed now, so the call matches no row and cannot take it back to finalizing.
    EXPECT_EQ(must(mark_task_finalizing(db, id, 4)), 0);
}

TEST_F(Statements, WriteSeveralTablesTogetherOrNotAtAll) {
    const Id id = add_segmented_task("a", 1).id;
    // No room has the id 99, so the second write fails after the first has closed the task; the
    // status shows that the close was undone.
    EXPECT_FALSE(close_task_and_save_room(db, id, {TaskStatus::completed}, {.id = 99}));
    EXPECT_EQ(task(id).status.text, "recording");

    // The trigger lets every deletion but the room's succeed. The segment must still be there
    // afterwards, whichever tables were emptied before the fault.
    must(db.execute("CREATE TRIGGER fault BEFORE DELETE ON live_rooms BEGIN SELECT RAISE(ABORT, 'disk'); END"));
    EXPECT_EQ(error_of(delete_room_cascade(db, room_id)), "disk");
    EXPECT_EQ(task(id).segments.size(), 1U);

    must(db.execute("DROP TRIGGER fault"));
    must(delete_room_cascade(db, room_id));
    for (const std::string table : {"live_rooms", "record_tasks", "segment_outputs", "record_segments"})
        EXPECT_FALSE(must(db.query_one<bool>("SELECT COUNT(*) FROM " + table))) << table;
    // Deleting the rows leaves the recording itself on the disk.
    EXPECT_TRUE(platform::exists(home / "a" / "x_1_part001.flv"));
}

TEST(Names, AreSafeOnWindows) {
    // A forbidden or control character becomes one underscore, also U+0085, which takes two bytes.
    // Dots and spaces at the ends go, and a name with nothing left gets a fallback. In the last
    // case the cut at 80 characters would leave a space at the end, so 79 remain.
    for (const auto& [text, part] :
         std::vector<std::pair<std::string, std::string>>{{"a/b:c\t\u0085", "a_b_c__"},
                                                          {" .a. ", "a"},
                                                          {"...", "主播"},
                                                          {std::string(79, 'x') + " y", std::string(79, 'x')}})
        EXPECT_EQ(sanitize_name_part(text), part);

    const auto start = *platform::from_local({2024, 1, 1, 9, 5, 3});
    // Windows reserves NUL with any extension, so the name as a whole gets an underscore in front.
    // `CON_y` needs none, since the room's id has already made it another name.
    EXPECT_EQ(recording_file_stem({.room_id = "1", .anchor_name = "NUL.x"}, start, 7), "_NUL.x_1_20240101_090503_7");
    EXPECT_EQ(room_folder_name({.room_id = "y", .anchor_name = "NUL.x"}), "_NUL.x_y");
    EXPECT_EQ(room_folder_name({.room_id = "y", .anchor_name = "CON"}), "CON_y");

    // Less obvious names that Windows refuses or changes: a superscript digit counts as a port
    // number, `CONIN$` is a device, and a space before the extension does not hide `Nul`.
    for (const char* name : {"..", "a|b", "a ", "com¹.txt", "CONIN$", "Nul .log"})
        EXPECT_FALSE(is_folder_name(name)) << name;
}

TEST(Names, LoseOnlyTheEndOfANicknameThatIsTooLongForTheSystem) {
    const auto faces = [](std::size_t count) { return platform::replace_all(std::string(count, '.'), ".", "😀"); };
    // POSIX systems limit a name in bytes, Windows in UTF-16 units; a face takes 4 of the first or
    // 2 of the second.
    const bool in_bytes = platform::native_path_style == platform::PathStyle::posix;
    const LiveRoom room{.room_id = std::string(80, '1'), .anchor_name = faces(80)};
    // In bytes, 39 faces make 156, and the underscore with the id adds 81: 237 in all, where a
    // 40th face would give 241. The id is never shortened, because it tells rooms with the same
    // nickname apart.
    EXPECT_EQ(room_folder_name(room), faces(in_bytes ? 39 : 79) + "_" + room.room_id);
    // The time and the number add 18 more: 35 faces make 140 + 81 + 18 = 239 bytes, and on Windows
    // 70 faces make the same 239 units.
    EXPECT_EQ(recording_file_stem(room, *platform::from_local({2024, 1, 1, 9, 5, 3}), 7),
              faces(in_bytes ? 35 : 70) + "_" + room.room_id + "_20240101_090503_7");
}

TEST_F(Folders, StayWithARoomWhoseAnchorIsRenamed) {
    LiveRoom room = must(get_room(db, room_id));
    const Path folder = home / "DouyinRecordings" / "主播_甲_123";
    EXPECT_EQ(must(prepare_recording_dir({}, db, room)), folder);
    room = must(update_room_info(db, room_id, {.anchor_name = "乙"}));
    // The first call stored the folder's name with the room, and the room was read again since, so
    // the new nickname does not split the recordings over two folders.
    EXPECT_EQ(must(prepare_recording_dir({}, db, room)), folder);
    EXPECT_EQ(must(prepare_recording_dir({.organize_recordings_by_anchor = false}, db, room)), folder.parent());

    // A stored name is checked again before use, since one with a separator could lead out of the
    // recordings folder.
    room.recording_folder = "../outside";
    EXPECT_EQ(error_of(prepare_recording_dir({}, db, room)), "主播录制文件夹名无效，必须是合法的单层目录名");
    EXPECT_THAT(names_in(folder.parent()), ElementsAre("主播_甲_123"));
}

TEST_F(Migration, MovesToAVerifiedCopyAndLeavesTheOldFile) {
    edit_settings({{"cookie", "sessionid=1"}});
    const Path old_file = db.path;
    const std::string old_bytes = content_of(old_file);

    const std::string path = must(migrate_database(db, (home / "新" / "new.db").text(), must(settings_path())));
    // Written after the move through the same `db`, so it must land in the new file: the old bytes
    // stay equal, and the reopened copy counts one task.
    add_task(TaskStatus::completed);
    EXPECT_EQ(must(database_path()), Path(path));
    EXPECT_EQ(load_settings().cookie, "sessionid=1");
    EXPECT_EQ(content_of(old_file), old_bytes);
    Database reopened = must(open_database(path));
    EXPECT_EQ(must(count_room_tasks(reopened, room_id)), 1);
}

TEST_F(Migration, LeavesNothingBehindWhenItFails) {
    const Path settings = must(settings_path());
    const Path before = db.path;
    const std::string target = (home / "data" / "new.db").text();
    const auto refusal = [&](const std::string& path) { return error_of(migrate_database(db, path, settings)); };

    // Creates the settings file, which the third refusal below needs as a target that exists.
    edit_settings(Json::object());
    EXPECT_EQ(refusal(" \t"), "迁移目标路径不能为空");
    // The path is compared after its "." is resolved, so another spelling of the current file is
    // recognized.
    EXPECT_EQ(refusal((home / "data" / "." / "rooms.db").text()), "迁移目标就是当前数据库");
    EXPECT_EQ(refusal(settings.text()), "迁移目标已存在，请选择一个尚不存在的数据库文件");

    // From here on the faults add up, and each new one is reported before those already there.
    // This shows the order of the checks: a busy store first, then the rows of the rooms, then the
    // settings.
    must(platform::write_file(settings, "{broken"));
    EXPECT_THAT(refusal(target), StartsWith("读取设置失败: "));
    must(db.execute("UPDATE live_rooms SET auto_monitor_mode = ''"));
    EXPECT_EQ(refusal(target), "验证房间数据失败: 无效的监控模式");
    add_task(TaskStatus::finalizing);
    EXPECT_EQ(refusal(target), too_busy_to_migrate);

    EXPECT_EQ(db.path, before);
    EXPECT_EQ(content_of(settings), "{broken");
    // Not even a partial copy may stay, or the next try with the same target would be refused
    // because it exists.
    EXPECT_THAT(names_in(home / "data"), ElementsAre("rooms.db"));
}

TEST_F(Migration, NeverReadsItsTargetAsAUri) {
    // Only a relative name can look like a URI. It is unique, and removed again, because it lands in the working
    // folder.
    const std::string name = "victim-" + platform::to_hex(home.path().name()) + ".db";
    const platform::Temporary victim(name);
    // Read as a URI, this name would mean the victim's file, and the copy would overwrite its
    // table.
    const platform::Temporary target("file:" + name);
    must(must(Connection::open(name)).execute("CREATE TABLE precious (a)"));
    const std::string bytes = content_of(name);

    const auto migrated = migrate_database(db, target.path().text(), must(settings_path()));
    // Takes the fixture's connection off the target, which a successful move leaves open, before
    // the copy is read and both files are removed.
    db = must(open_database(home / "other.db"));
    EXPECT_EQ(content_of(name), bytes);
    if (migrated) {  // Windows may refuse the colon.
        Database copy = must(open_database(*migrated));
        EXPECT_EQ(must(list_rooms(copy)).size(), 1U);
    }
}

}  // namespace
}  // namespace reelkeeper
