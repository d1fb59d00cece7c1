/*
 * Sets up the installed program for an endurance test that kills it, fills its disk and takes its
 * folders away. The constructor puts the program, its settings and a database with its rooms on
 * the test drive. The base class then runs the ordeal and calls back: for the command to start, to
 * switch the shows, to count queries, and to ask what is unfinished.
 */
#include "store/database.h"
#include "store/rooms.h"
#include "store/settings.h"
#include "testing/douyin.h"
#include "testing/ordeal_posix.h"

namespace reelkeeper {
namespace {

using harness::must;
using platform::Path;

class Faults : public harness::Ordeal {
protected:
    Faults() {
        must(platform::create_folders(program_.parent()));
        must(platform::write_file(program_, must(platform::read_file(harness::helper_program("reelkeeper")))));
        must(platform::make_executable(program_));

        must(platform::create_folders(settings_file_.parent()));
        must(save_settings_file(settings_, settings_file_));
        Database db = must(open_database(database_file_));
        for (int room = 1; room <= streamers; ++room) {
            // The rooms are numbered from 1, and `set_live` relies on the same numbers.
            must(insert_room(db, {.platform = "douyin", .room_id = std::to_string(room)}));
        }
    }

    // Clears the waits and errors that earlier blows left behind, so that each room is due for a
    // check as soon as the program starts.
    platform::Command prepare() override {
        must(
            connect().execute("UPDATE live_rooms SET auto_record_enabled = 1, auto_monitor_mode = 'continuous', "
                              "auto_record_retry_at = NULL, auto_record_error = NULL"));
        return {program_, {}, {{"USERNAME", "viewer"}}};
    }

    void set_live(bool live) override {
        for (int room = 1; room <= streamers; ++room)
            douyin_.set_room(std::to_string(room), {.live = live, .broadcast = show});
    }

    int queries() const override { return douyin_.queries(); }

    // Also checks that the settings and the database are still intact. A task that is finalizing
    // and two queued parts count as 3; 0 means that no work is left.
    int unfinished() override {
        EXPECT_EQ(must(read_settings_file(settings_file_)), settings_);
        Connection db = connect();
        EXPECT_EQ(must(db.query_one<std::string>("PRAGMA integrity_check")), "ok");
        return static_cast<int>(must(db.query_one<std::int64_t>(
            "SELECT (SELECT COUNT(*) FROM record_tasks WHERE status IN ('recording', 'finalizing')) + (SELECT COUNT(*) "
            "FROM record_segments WHERE status = 'recording' OR conversion_state IN ('queued', 'converting'))")));
    }

private:
    Connection connect() const {
        Connection db = must(Connection::open(database_file_.text()));
        // The program may be writing to the same database, so a query waits up to 30 seconds for
        // its lock instead of failing at once.
        must(db.query_one<std::int64_t>("PRAGMA busy_timeout = 30000"));
        return db;
    }

    const Path program_ = drive.path() / "reelkeeper/reelkeeper";
    const Path settings_file_ = drive.path() / "用户数据/viewer/抖音/.reelkeeper/settings.json";
    // The order of these members matters: this path is built from the settings file's, and the
    // settings below contain it.
    const Path database_file_ = settings_file_.parent() / "reelkeeper.db";
    const AppSettings settings_{.recordings_dir = recordings.text(),
                                .db_path = database_file_.text(),
                                .auto_convert_mp4 = true,
                                .segment_recording_enabled = true,
                                .segment_duration_minutes = 1,
                                .recording_recovery_enabled = true,
                                .recording_recovery_timeout_secs = 3600,
                                .auto_check_interval_secs = 10};
    harness::Douyin douyin_{internet};
};

TEST_F(Faults, NothingIsLostToKillsFullDisksAndLostFolders) {
    suffer_blows();
}

TEST_F(Faults, ManyShortRecordingsLeaveNothingBehind) {
    suffer_short_recordings();
}

}  // namespace
}  // namespace reelkeeper
