/*
 * Follows a segmented recording from the manifest that ffmpeg writes, through the rows kept for
 * its parts, to conversion and the repair after a crash. The first tests parse single lines and
 * need no database. The others build tasks with StoredRoom, run a pass over manifest and folder,
 * and read the result back, mostly as one line of text per part.
 */
#include "store/repair.h"
#include "stored_room.h"

namespace reelkeeper {
namespace {

using Segments = StoredRoom;
using Repair = StoredRoom;

// Midnight after the 2024-05-01 start that the tasks get, so an end of 00:00:00 in a summary is
// the time of the repair.
const platform::Time repair_time = *platform::from_utc({2024, 5, 2, 0, 0, 0});

std::vector<std::string> summary(const RecordTask& task) {
    std::vector<std::string> lines;
    for (const RecordSegment& part : task.segments) {
        // `substr(11)` drops the date and the space after it: "2024-05-01 08:00:00" becomes
        // "08:00:00". A part without an end leaves nothing after the dots.
        lines.push_back(fmt::format("{} {} {}..{}", part.status.text, part.file_size, part.start_time.substr(11),
                                    part.end_time ? part.end_time->substr(11) : ""));
    }
    return lines;
}

TEST(ManifestLine, IsReadAsFfmpegQuotesIt) {
    const SegmentOutput plan = make_segment_output("A%B", "a,\"b", 60);
    // The percent sign in the folder is doubled because ffmpeg expands the pattern, where only
    // `%03d` may stand for a number.
    EXPECT_EQ(plan.output_pattern, (Path("A%%B") / "a,\"b_part%03d.flv").text());
    // `%03d` sets a least width, not a limit, so part 1000 has four digits and must still be read.
    const ManifestEntry entry = must(parse_manifest_line("\"a,\"\"b_part1000.flv\",1.5,6e1\r", plan));
    EXPECT_EQ(std::tuple(entry.segment_index, entry.start_secs, entry.end_secs), std::tuple(1000U, 1.5, 60.0));
}

TEST(ManifestLine, IsRefusedUnlessItDescribesAPartOfThePlan) {
    const SegmentOutput plan = make_segment_output("a", "x", 60);
    // The name has to match the plan exactly: two digits, part 0, a capital X and 4294967296, one
    // more than 32 bits hold, are refused. `inf` reads as a number, so it gets the error for the
    // pair of times, not the one for the end.
    for (const auto& [line, error] :
         std::vector<std::pair<const char*, const char*>>{{"  ", "分段清单格式无效"},
                                                          {"x_part001.flv,0,1,2", "分段清单格式无效"},
                                                          {"x_part001.flv,0,\"1", "分段清单格式无效"},
                                                          {"x_part01.flv,0,1", "分段清单包含不属于本场的文件"},
                                                          {"x_part000.flv,0,1", "分段清单包含不属于本场的文件"},
                                                          {"x_part4294967296.flv,0,1", "分段清单包含不属于本场的文件"},
                                                          {"X_part001.flv,0,1", "分段清单包含不属于本场的文件"},
                                                          {"x_part001.flv, 0,1", "分段开始时间无效"},
                                                          {"x_part001.flv,0,", "分段结束时间无效"},
                                                          {"x_part001.flv,10,5", "分段时间无效"},
                                                          {"x_part001.flv,0,inf", "分段时间无效"}})
        EXPECT_EQ(error_of(parse_manifest_line(line, plan)), error) << line;
    // Fractions are cut off, not rounded: 61 seconds after 03:04:05 is 03:05:06. An offset too
    // large for a date gives back the start unchanged.
    EXPECT_EQ(segment_time_at_offset("2024-01-02 03:04:05", 61.9), "2024-01-02 03:05:06");
    EXPECT_EQ(segment_time_at_offset("2024-01-02 03:04:05", 1e300), "2024-01-02 03:04:05");
}

TEST_F(Segments, ManifestLinesAreReadOnceAndOnlyWhenComplete) {
    ManifestCursor cursor;
    EXPECT_THAT(must(read_manifest_increment(cursor, make_segment_output(home / "none", "x", 1))), IsEmpty());
    // The last line has no line end, so it is held back: its 6 may be the beginning of a longer
    // number, and here becomes 60.
    const SegmentOutput plan = *add_segmented_task("a", 1, "\r\nx_1_part001.flv,0,6").segment_output;
    EXPECT_THAT(must(read_manifest_increment(cursor, plan)), IsEmpty());

    auto file = must(platform::File::open(plan.manifest_path, platform::File::Mode::append));
    must(file.write("0\n"));
    EXPECT_EQ(must(read_manifest_increment(cursor, plan)).at(0).end_secs, 60);
    EXPECT_THAT(must(read_manifest_increment(cursor, plan)), IsEmpty());
    must(file.write("\xFF\n"));
    EXPECT_THAT(error_of(read_manifest_increment(cursor, plan)), StartsWith("分段清单编码无效: "));
}

TEST_F(Segments, CompleteOnlyWhenListedAndFollowed) {
    const RecordTask recording = add_segmented_task("a", 2);
    const SegmentOutput& plan = *recording.segment_output;
    // Neither an MP4 beside part 2 nor a folder with the name of part 9 may be taken for a part.
    must(platform::write_file(segment_path(plan, 2).with_extension(".mp4"), "a copy"));
    must(platform::create_folder(segment_path(plan, 9)));

    // With an empty manifest the parts come from the folder alone. Part 2 gets its start from the
    // planned length, 08:00:00 plus 3600 seconds.
    must(sync_segments_from_manifest(db, recording.id, plan, {}));
    EXPECT_THAT(summary(task(recording.id)), ElementsAre("recording 0 08:00:00..", "recording 0 09:00:00.."));
    EXPECT_EQ(task(recording.id).segments[1].file_path, segment_path(plan, 2).text());

    // Part 1 is listed and followed, so it is complete and ends 3604 whole seconds after 08:00:00,
    // at 09:00:04. Nothing follows part 2, so it stays open, but its start moves from the planned
    // time to the listed one.
    const Manifest manifest{{0, 3604.04, 1}, {3604.04, 3700, 2}};
    must(sync_segments_from_manifest(db, recording.id, plan, manifest));
    EXPECT_THAT(summary(task(recording.id)), ElementsAre("completed 10 08:00:00..09:00:04", "recording 0 09:00:04.."));

    const std::string bytes = content_of(db.path);
    must(sync_segments_from_manifest(db, recording.id, plan, manifest));
    EXPECT_TRUE(content_of(db.path) == bytes) << "a pass that finds nothing new must not write";
}

TEST_F(Segments, ConvertOnceAndKeepTheirRoomBusyMeanwhile) {
    const RecordTask recording = add_segmented_task("a", 1);
    const Id part = recording.segments[0].id;
    // A part that is still being recorded can be neither queued nor hidden, which is why the
    // repair has to close it first.
    EXPECT_FALSE(must(queue_segment_conversion(db, part)));
    EXPECT_EQ(must(hide_segment(db, part)), 0);
    must(repair_task(db, recording.id, repair_time));

    EXPECT_TRUE(must(queue_segment_conversion(db, part)));
    EXPECT_FALSE(must(queue_segment_conversion(db, part)));
    EXPECT_TRUE(must(count_busy_room_tasks(db, room_id)));
    EXPECT_EQ(must(hide_segment(db, part)), 0);
    // A failed conversion keeps its message and leaves the part free to be queued again; a
    // successful one does not.
    must(finish_segment_conversion(db, part, fail("full")));
    EXPECT_EQ(must(get_segment(db, part)).conversion_error, "full");

    EXPECT_TRUE(must(queue_segment_conversion(db, part)));
    must(finish_segment_conversion(db, part, ConvertedFile{"gone.mp4", 77}));
    // The size reported for the converted file replaces the ten bytes of the part in the task's
    // total.
    EXPECT_EQ(task(recording.id).file_size, 77);
    EXPECT_FALSE(must(queue_segment_conversion(db, part)));
    EXPECT_FALSE(must(store_is_busy(db)));
}

TEST_F(Repair, ClosesWhateverACrashLeftRunning) {
    must(platform::write_file(home / "a.flv", "12345"));
    const Id with_file = add_task(TaskStatus::finalizing, (home / "a.flv").text());
    const Id without_file = add_task(TaskStatus::recording);
    const Id waiting = add_task(TaskStatus::waiting);
    // Three parts are on disk, but the manifest lists two and only part 1 has been registered, so
    // the repair has to find the rest.
    const Id listed = add_segmented_task("a", 3, "x_1_part001.flv,0,60\nx_1_part002.flv,60,120\n").id;
    const Id bad_manifest = add_segmented_task("b", 2, "nonsense\n").id;
    must(db.execute("UPDATE record_segments SET conversion_state = 'converting' WHERE task_id = ?1", {listed}));

    must(repair_interrupted_work(db, repair_time));
    const auto outcome = [&](Id id) {
        return fmt::format("{} {}", task(id).status.text, task(id).file_size.value_or(-1));
    };
    EXPECT_EQ(outcome(with_file), "interrupted 5");
    EXPECT_EQ(outcome(without_file), "failed 0");
    EXPECT_EQ(outcome(waiting), "waiting -1");
    EXPECT_EQ(outcome(listed), "interrupted 30");
    // Listed parts end where the manifest says. Part 3 is not listed: it starts at its planned
    // place, 08:00:00 plus two times 3600 seconds, and ends at the repair time.
    EXPECT_THAT(summary(task(listed)), ElementsAre("completed 10 08:00:00..08:01:00", "completed 10 08:01:00..08:02:00",
                                                   "interrupted 10 10:00:00..00:00:00"));
    // An unreadable manifest does not stop the repair, but no part can then count as completed.
    EXPECT_THAT(summary(task(bad_manifest)),
                ElementsAre("interrupted 10 08:00:00..00:00:00", "interrupted 10 09:00:00..00:00:00"));
    EXPECT_EQ(task(listed).segments[0].conversion_error, "上次转换未正常完成，已保留文件，可重试转换");
    EXPECT_FALSE(must(store_is_busy(db)));
}

TEST_F(Repair, PassesOverAFolderThatCannotBeListedButNotOverADatabaseError) {
    const Id id = add_segmented_task("a", 1).id;
    must(platform::remove_tree(home / "a"));
    must(platform::write_file(home / "a", "no folder"));

    // Makes each update of a task fail with the text "disk". That error must end the repair and
    // reach the caller, while the folder that cannot be listed only leaves the task and its part
    // failed.
    must(db.execute("CREATE TRIGGER fault BEFORE UPDATE ON record_tasks BEGIN SELECT RAISE(ABORT, 'disk'); END"));
    EXPECT_EQ(error_of(repair_interrupted_work(db, repair_time)), "disk");
    must(db.execute("DROP TRIGGER fault"));
    must(repair_interrupted_work(db, repair_time));
    EXPECT_EQ(task(id).status.text, "failed");
    EXPECT_THAT(summary(task(id)), ElementsAre("failed 0 08:00:00..00:00:00"));
}

}  // namespace
}  // namespace reelkeeper
