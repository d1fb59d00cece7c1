#pragma once

#include <future>
#include <memory>

#include "flows/app_state.h"
#include "home.h"
#include "testing/clock.h"
#include "testing/douyin.h"

namespace reelkeeper {

/// The desktop, as far as the engine knows it.
class TestShell final : public Shell {
public:
    void emit_event(std::string_view name, std::string json) override;
    void show_main_window() override { ++times_shown; }
    void exit_application(int code) override { exit_code = code; }
    Result<bool> read_autostart() override { return autostart.load(); }
    Result<void> sync_autostart(bool enabled) override;

    /// The payloads of the events of this name so far.
    [[nodiscard]] std::vector<Json> events(std::string_view name) const;

    std::atomic<int> times_shown = 0;
    std::atomic<int> exit_code = -1;
    std::atomic<bool> autostart = false;
    std::atomic<bool> autostart_locked = false;

private:
    platform::Guarded<std::vector<std::pair<std::string, Json>>> events_;
};

/// The whole engine, driven through the dispatcher, with the stand-in for Douyin and the real FFmpeg. Its clock stands
/// still but for `tick`, so no limit runs out on a slow machine.
class Engine : public InHome {
protected:
    void SetUp() override { restart(); }
    /// Ends the program, if it runs, and starts it again.
    void restart();

    [[nodiscard]] std::future<Result<std::string>> send(std::string_view command, const Json& arguments = {});
    /// The answer to a command that must succeed, and the error of one that should not.
    Json call(std::string_view command, const Json& arguments = {});
    std::string refusal(std::string_view command, const Json& arguments = {});

    /// Moves the clock by a second or more, and waits until the monitor has made the pass that follows.
    void tick(platform::Duration span = 1s);

    /// A stream that goes on until it is interrupted.
    [[nodiscard]] static std::shared_ptr<harness::Broadcast> endless_show(double speed = 10);
    /// Puts a room on the site and into the list. Returns its id in the list.
    Id add_room(const harness::Douyin::Room& room, const std::string& web_id = "1");
    /// Starts to record a room, and returns the task's id once media flows.
    Id record(Id room_id);
    void wait_for_media(Id task_id);
    /// The task, once it exists and its exit handler has returned.
    Json finished(Id task_id);

    Json task(Id task_id);
    Json room(Id room_id);
    /// The latest event about a task, and about a room, as "reason: message".
    std::string task_news();
    std::string room_news();
    void execute(std::string_view sql);

    harness::Internet internet;
    harness::Online online{internet};
    harness::Douyin douyin{internet};
    harness::TestClock clock;
    TestShell shell;
    std::unique_ptr<AppState> app;
};

/// Fails the test unless the file decodes cleanly, with picture and sound. Returns a checksum of each frame.
std::vector<std::string> playable_frames(const std::string& file);

}  // namespace reelkeeper
