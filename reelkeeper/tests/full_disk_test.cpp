#include "engine.h"

namespace reelkeeper {
namespace {

/// The database refuses to be written for a while.
class FullDisk : public Engine {
protected:
    void refuse_updates(std::string_view table, std::string_view condition = "1") {
        execute(fmt::format("CREATE TRIGGER fault BEFORE UPDATE ON {} WHEN {} BEGIN SELECT RAISE(ABORT, 'full'); END",
                            table, condition));
    }

    /// Lets one more try fail first.
    void make_room() {
        for (const bool has_room : {false, true}) {
            ASSERT_TRUE(eventually([&] { return clock.has_waiter(10s, 10s); }));
            if (has_room) execute("DROP TRIGGER fault");
            tick(10s);
        }
    }

    Id stopped_recording() {
        const Id task_id = record(add_room({.live = true, .broadcast = endless_show()}));
        call("stop_record", {{"taskId", task_id}});
        return task_id;
    }
};

TEST_F(FullDisk, DoesNotCostTheNextShow) {
    const Id room_id = add_room({.live = true, .broadcast = endless_show()});
    const Id task_id = record(room_id);
    refuse_updates("record_tasks");
    EXPECT_EQ(refusal("stop_record", {{"taskId", task_id}}), "full");
    call("set_room_auto_record", {{"roomId", room_id}, {"enabled", true}});

    make_room();
    ASSERT_TRUE(eventually([&] { return task(task_id)["status"] == "interrupted"; }));
    playable_frames(task(task_id)["file_path"]);
    tick();
    wait_for_media(task_id + 1);
}

TEST_F(FullDisk, DoesNotLeaveAFailedStartRecording) {
    const Id room_id = add_room({.live = true, .broadcast = endless_show()});
    execute(
        "CREATE TRIGGER no_start BEFORE UPDATE OF auto_record_revision ON live_rooms "
        "BEGIN SELECT RAISE(ABORT, 'full'); END");
    refuse_updates("record_tasks", "OLD.status = 'recording'");
    EXPECT_EQ(refusal("start_record", {{"roomId", room_id}}), "full");

    make_room();
    EXPECT_TRUE(eventually([&] { return task_news() == "failed: 启动录制失败: full"; }));
    EXPECT_EQ(task(1)["status"], "failed");
}

TEST_F(FullDisk, LeavesAConvertedTaskAsItWas) {
    const Id task_id = stopped_recording();
    const Json before = task(task_id);
    refuse_updates("record_tasks", "OLD.status = 'finalizing'");
    EXPECT_EQ(refusal("convert_to_mp4", {{"taskId", task_id}}), "full");

    make_room();
    EXPECT_TRUE(eventually([&] { return task_news() == "conversion_finished"; }));
    EXPECT_EQ(task(task_id), before);
    playable_frames(before["file_path"]);
}

TEST_F(FullDisk, FailsASegmentsConversionAndKeepsItsFile) {
    edit_settings({{"segment_recording_enabled", true}});
    const Id task_id = stopped_recording();
    const auto segment = [&] { return task(task_id)["segments"][0]; };
    for (const char* state : {"queued", "converting"}) {
        refuse_updates("record_segments", fmt::format("OLD.conversion_state = '{}'", state));
        EXPECT_EQ(refusal("convert_segment_to_mp4", {{"segmentId", segment()["id"]}}), "full");

        make_room();
        ASSERT_TRUE(eventually([&] { return segment()["conversion_state"] == "failed"; })) << state;
        EXPECT_EQ(segment()["conversion_error"], "full");
        playable_frames(segment()["file_path"]);
    }
    record(1);
}

}  // namespace
}  // namespace reelkeeper
