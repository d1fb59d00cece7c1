#include <algorithm>
#include <csignal>

#include "one_room_posix.h"
#include "testing/douyin.h"
#include "testing/stream.h"

namespace reelkeeper {
namespace {

using namespace std::chrono_literals;
using harness::eventually;
using harness::must;
using testing::IsEmpty;

/// A child of the program, stopped until this is destroyed.
class Stopped {
public:
    explicit Stopped(std::int64_t id) : id_(static_cast<pid_t>(id)) { ::kill(id_, SIGSTOP); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    ~Stopped() { ::kill(id_, SIGCONT); }

    /// False once it has ended, and for a moment before the signal reaches it.
    [[nodiscard]] bool holds() const { return state() == 'T'; }
    /// Whether it has stopped or ended, so that `holds` has its answer.
    [[nodiscard]] bool settled() const { return !std::string_view("RSD").contains(state()); }

private:
    /// The letter that the system shows for it; none once it is gone.
    [[nodiscard]] char state() const {
        const std::string stat = platform::read_file(fmt::format("/proc/{}/stat", id_)).value_or("");
        const std::size_t name_end = stat.rfind(") ");
        return name_end == std::string::npos || name_end + 2 >= stat.size() ? 'X' : stat[name_end + 2];
    }

    pid_t id_;
};

/// The room with its anchor on Douyin, and its recordings as the database knows them.
class Shows : public OneRoom {
protected:
    /// Stops the program's FFmpeg that makes an MP4, if one is running; conversions take turns, so the others wait.
    static std::unique_ptr<Stopped> stop_a_conversion(const harness::RunningProgram& program) {
        for (const std::int64_t child : harness::children_of(program.id())) {
            const std::string line = platform::read_file(fmt::format("/proc/{}/cmdline", child)).value_or("");
            if (!line.contains(std::string_view("\0-f\0mp4\0", 8))) continue;
            auto stopped = std::make_unique<Stopped>(child);
            if (eventually([&] { return stopped->settled(); }) && stopped->holds()) return stopped;
        }
        return nullptr;
    }

    [[nodiscard]] std::vector<std::string> task_statuses() const {
        return must(connect().query_all<std::string>("SELECT status FROM record_tasks ORDER BY id"));
    }

    /// Counted while they are written, when a task may not have its file yet.
    [[nodiscard]] std::int64_t parts_of(Id task_id) const {
        return must(
            connect().query_one<std::int64_t>("SELECT COUNT(*) FROM record_segments WHERE task_id = ?1", {task_id}));
    }

    /// Those of a task that segments; the task's own file otherwise.
    [[nodiscard]] std::vector<std::string> files_of(Id task_id) const {
        auto files = must(connect().query_all<std::string>(
            "SELECT file_path FROM record_segments WHERE task_id = ?1 AND deleted = 0 ORDER BY segment_index",
            {task_id}));
        if (files.empty())
            files.push_back(
                must(connect().query_one<std::string>("SELECT file_path FROM record_tasks WHERE id = ?1", {task_id})));
        return files;
    }

    /// Recorded or converted, and nothing left to do.
    [[nodiscard]] bool all_done() const {
        return must(connect().query_one<std::int64_t>(
                   "SELECT (SELECT COUNT(*) FROM record_tasks WHERE status IN ('recording', 'finalizing')) + "
                   "(SELECT COUNT(*) FROM record_segments WHERE status = 'recording' OR conversion_state IN "
                   "('queued', 'converting'))")) == 0;
    }

    /// Those of its log entries that mention `text`.
    [[nodiscard]] std::vector<nlohmann::json> logged(std::string_view text) const {
        std::vector<nlohmann::json> entries = log_entries();
        std::erase_if(entries, [&](const nlohmann::json& entry) { return !entry.dump().contains(text); });
        return entries;
    }

    static void expect_whole(const std::string& file) {
        const harness::Decoded decoded = harness::decode(file);
        EXPECT_EQ(decoded.errors, "") << file;
        EXPECT_GT(decoded.video_frames, 0) << file;
    }

    harness::Douyin douyin_{internet};
};

TEST_F(Shows, TheNextShowIsRecordedWhileTheLastOneWaitsForItsConversions) {
    // A minute of it passes in a second, and every minute is a part that is converted on its own.
    const auto show = std::make_shared<harness::Broadcast>(
        harness::make_flv({.seconds = 4, .width = 64, .height = 36, .frame_rate = 5, .sample_rate = 22050}),
        harness::Playback{.speed = 60, .endless = true});
    douyin_.set_room("1", {.live = true, .broadcast = show});
    harness::RunningProgram program = start({.auto_convert_mp4 = true,
                                             .segment_recording_enabled = true,
                                             .segment_duration_minutes = 1,
                                             .auto_check_interval_secs = 10});
    std::unique_ptr<Stopped> conversion;
    ASSERT_TRUE(eventually([&] { return (conversion = stop_a_conversion(program)) != nullptr; })) << program.errors();

    douyin_.set_room("1", {});
    show->interrupt(harness::Ending::clean);
    ASSERT_TRUE(eventually([&] { return task_statuses() == std::vector<std::string>{"completed"}; }))
        << program.errors();
    douyin_.set_room("1", {.live = true, .broadcast = show});
    ASSERT_TRUE(eventually([&] { return task_statuses().size() == 2 && parts_of(2) >= 2; })) << program.errors();
    EXPECT_TRUE(conversion->holds());

    douyin_.set_room("1", {});
    show->interrupt(harness::Ending::clean);
    conversion.reset();
    ASSERT_TRUE(eventually([&] { return all_done(); })) << program.errors();
    EXPECT_EQ(program.quit(), 0) << program.errors();
    EXPECT_EQ(task_statuses(), (std::vector<std::string>{"completed", "completed"}));
    for (const Id task_id : {1, 2}) {
        for (const std::string& file : files_of(task_id)) {
            EXPECT_TRUE(file.ends_with(".mp4")) << file;
            expect_whole(file);
        }
    }
}

TEST_F(Shows, RestartsThatBreakWithinAMinuteAreQueriedForAfterAWaitUntilTheShowEnds) {
    // Every viewer gets three seconds of it, and then its end.
    const auto show = std::make_shared<harness::Broadcast>(harness::make_flv({.seconds = 3, .width = 64, .height = 36}),
                                                           harness::Playback{.speed = 1});
    douyin_.set_room("1", {.live = true, .broadcast = show});
    harness::RunningProgram program =
        start({.recording_recovery_enabled = true, .recording_recovery_timeout_secs = 600});
    // The fourth recording has tuned in. Those after it would find the room offline, and so does the next query.
    ASSERT_TRUE(eventually([&] { return show->connections() == 4; })) << program.errors();
    douyin_.set_room("1", {});
    ASSERT_TRUE(eventually([&] { return all_done(); })) << program.errors();

    // The monitor found the show, and the first restart asked at once. Each brief restart after it waits longer.
    const std::vector<harness::Request> queries = internet.requests(harness::Douyin::api_path);
    ASSERT_GE(queries.size(), 5U);
    for (const auto& [query, wait] :
         std::vector<std::pair<std::size_t, platform::Duration>>{{2, 3s}, {3, 5s}, {4, 10s}})
        EXPECT_GE(queries[query].arrived - queries[query - 1].arrived, wait) << "query " << query;

    EXPECT_EQ(program.quit(), 0) << program.errors();
    EXPECT_EQ(task_statuses(), (std::vector<std::string>{"interrupted", "interrupted", "interrupted", "completed"}));
    for (const Id task_id : {1, 2, 3, 4}) expect_whole(files_of(task_id).front());
}

TEST_F(Shows, AQuitAnswersAsTheRecordingEndedWhenItsSegmentTaskCouldNotStart) {
    const auto show = std::make_shared<harness::Broadcast>(
        harness::make_flv({.seconds = 4, .width = 64, .height = 36, .frame_rate = 5, .sample_rate = 22050}),
        harness::Playback{.speed = 60, .endless = true});
    douyin_.set_room("1", {.live = true, .broadcast = show});
    // The thread that starts the recording's FFmpeg then starts the task that follows it, and then the segment task.
    harness::RunningProgram program =
        start({.auto_convert_mp4 = true, .segment_recording_enabled = true, .segment_duration_minutes = 1},
              harness::refusing_a_thread("segment", 2));
    // FFmpeg writes on without it.
    ASSERT_TRUE(eventually([&] {
        return std::ranges::count_if(harness::files_under(recordings),
                                     [](const platform::Path& file) { return file.text().ends_with(".flv"); }) >= 2;
    })) << program.errors();

    // The show is over on Douyin, and the program is asked to quit before its stream has closed.
    douyin_.set_room("1", {});
    program.ask_to_quit();
    // A program that refuses to quit runs on, once it has logged why.
    ASSERT_TRUE(eventually([&] { return program.exit_code() || !logged("recording_finalize_failed").empty(); }));
    EXPECT_THAT(logged("recording_finalize_failed"), IsEmpty());
    EXPECT_EQ(program.exit_code(), 0) << "the first quit was refused\n" << program.errors();

    ASSERT_TRUE(eventually([&] { return all_done(); }));
    EXPECT_EQ(task_statuses(), std::vector<std::string>{"completed"});
    const std::vector<std::string> files = files_of(1);
    EXPECT_GE(files.size(), 2U);
    for (const std::string& file : files) {
        EXPECT_TRUE(file.ends_with(".mp4")) << file;
        expect_whole(file);
    }
    // Told once, where it happened.
    const std::vector<nlohmann::json> refusals = logged("无法启动分段任务");
    ASSERT_EQ(refusals.size(), 1U) << nlohmann::json(refusals).dump();
    EXPECT_EQ(refusals[0]["level"], std::string("WARN"));
    EXPECT_EQ(refusals[0]["task_id"], 1);
    EXPECT_EQ(refusals[0]["room_id"], 1);
}

}  // namespace
}  // namespace reelkeeper
