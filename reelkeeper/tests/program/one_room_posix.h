#pragma once

#include <nlohmann/json.hpp>

#include "platform/text.h"
#include "store/database.h"
#include "store/rooms.h"
#include "store/settings.h"
#include "testing/internet.h"
#include "testing/running_posix.h"
#include "testing/support.h"

namespace reelkeeper {

/// The release program, installed where a user would have it, with one room in its database. Its requests go to
/// `internet`.
class OneRoom : public testing::Test {
protected:
    OneRoom() {
        harness::must(platform::create_folders(program_.parent()));
        harness::must(
            platform::write_file(program_, harness::must(platform::read_file(harness::helper_program("reelkeeper")))));
        harness::must(platform::make_executable(program_));
        harness::must(platform::create_folders(settings_file_.parent()));
        Database db = harness::must(open_database(database_file_));
        harness::must(insert_room(db, {.platform = "douyin", .room_id = "1"}));
    }

    /// Starts the program with these settings, the room monitored continuously and due.
    harness::RunningProgram start(AppSettings settings, std::map<std::string, std::string> environment = {}) {
        settings.recordings_dir = recordings.text();
        settings.db_path = database_file_.text();
        harness::must(save_settings_file(settings, settings_file_));
        harness::must(
            connect().execute("UPDATE live_rooms SET auto_record_enabled = 1, auto_monitor_mode = 'continuous', "
                              "auto_record_retry_at = NULL, auto_record_error = NULL"));
        environment.insert({"USERNAME", "viewer"});
        return harness::RunningProgram({program_, {}, std::move(environment)});
    }

    [[nodiscard]] Connection connect() const {
        Connection db = harness::must(Connection::open(database_file_.text()));
        harness::must(db.query_one<std::int64_t>("PRAGMA busy_timeout = 30000"));
        return db;
    }

    /// The entries of its recorder.log, in order.
    [[nodiscard]] std::vector<nlohmann::json> log_entries() const {
        std::string text = platform::read_file(log_file_).value_or("");
        text.erase(text.rfind('\n') + 1);  // A line that is being written is left for the next look.
        std::vector<nlohmann::json> entries;
        for (const std::string_view line : platform::split(text, '\n'))
            if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
        return entries;
    }

    const harness::Scratch folder;
    const platform::Path recordings = folder / "recordings";
    harness::Internet internet;
    const harness::Online online{internet};

private:
    const platform::Path program_ = folder / "reelkeeper/reelkeeper";
    const platform::Path settings_file_ = folder / "用户数据/viewer/抖音/.reelkeeper/settings.json";
    const platform::Path database_file_ = settings_file_.parent() / "reelkeeper.db";
    const platform::Path log_file_ = settings_file_.parent() / "logs/recorder.log";
};

}  // namespace reelkeeper
