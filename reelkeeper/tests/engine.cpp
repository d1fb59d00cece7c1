#include "engine.h"

#include "commands/dispatcher.h"
#include "flows/setup.h"

namespace reelkeeper {
namespace {

void require(const std::function<bool()>& condition, const char* what) {
    if (!eventually(condition)) throw std::runtime_error(fmt::format("waited in vain for {}", what));
}

Json with_id(const Json& records, Id id) {
    for (const Json& record : records)
        if (record["id"] == id) return record;
    return nullptr;
}

std::string latest_news(const std::vector<Json>& events) {
    if (events.empty()) return {};
    const std::string reason = events.back()["reason"];
    const Json& message = events.back()["message"];
    return message.is_null() ? reason : reason + ": " + message.get<std::string>();
}

}  // namespace

void TestShell::emit_event(std::string_view name, std::string json) {
    events_.lock()->emplace_back(name, Json::parse(json));
}

Result<void> TestShell::sync_autostart(bool enabled) {
    if (autostart_locked) return fail("locked");
    autostart = enabled;
    return {};
}

std::vector<Json> TestShell::events(std::string_view name) const {
    const auto all = events_.lock();
    std::vector<Json> payloads;
    for (const auto& [its_name, payload] : *all)
        if (its_name == name) payloads.push_back(payload);
    return payloads;
}

void Engine::restart() {
    app.reset();
    app = must(setup_app(shell, clock));
    require([&] { return clock.has_waiter(1s, 1s); }, "the monitor's first pass");
}

std::future<Result<std::string>> Engine::send(std::string_view command, const Json& arguments) {
    std::promise<Result<std::string>> promise;
    auto future = promise.get_future();
    EXPECT_TRUE(dispatch_command(
        *app, command, arguments.is_null() ? "" : arguments.dump(),
        [answer = std::move(promise)](Result<std::string> result) mutable { answer.set_value(std::move(result)); }));
    return future;
}

Json Engine::call(std::string_view command, const Json& arguments) {
    return Json::parse(must(send(command, arguments).get()));
}

std::string Engine::refusal(std::string_view command, const Json& arguments) {
    return error_of(send(command, arguments).get());
}

void Engine::tick(platform::Duration span) {
    clock.advance(span);
    require([&] { return clock.has_waiter(1s, 1s); }, "the monitor's pass");
}

std::shared_ptr<harness::Broadcast> Engine::endless_show(double speed) {
    return std::make_shared<harness::Broadcast>(harness::make_flv(),
                                                harness::Playback{.speed = speed, .endless = true});
}

Id Engine::add_room(const harness::Douyin::Room& room, const std::string& web_id) {
    douyin.set_room(web_id, room);
    return call("add_room", {{"url", harness::Douyin::link(web_id)}})["id"];
}

Id Engine::record(Id room_id) {
    const Id task_id = call("start_record", {{"roomId", room_id}})["id"];
    wait_for_media(task_id);
    return task_id;
}

void Engine::wait_for_media(Id task_id) {
    require([&] { return app->recorder.process_progress_snapshot(task_id).value_or(RecordingProgress()).has_media(); },
            "media");
}

Json Engine::finished(Id task_id) {
    require([&] { return !task(task_id).is_null() && !app->recorder.is_process_running(task_id); }, "a task's end");
    return task(task_id);
}

Json Engine::task(Id task_id) {
    return with_id(call("get_tasks"), task_id);
}

Json Engine::room(Id room_id) {
    return with_id(call("get_rooms"), room_id);
}

std::string Engine::task_news() {
    return latest_news(shell.events("recording-status-changed"));
}

std::string Engine::room_news() {
    return latest_news(shell.events("room-auto-recording-changed"));
}

void Engine::execute(std::string_view sql) {
    must(app->database.lock()->execute(sql));
}

std::vector<std::string> playable_frames(const std::string& file) {
    const harness::Decoded decoded = harness::decode(file);
    EXPECT_EQ(decoded.errors, "") << file;
    EXPECT_GT(decoded.video_frames, 0) << file;
    EXPECT_GT(decoded.audio_seconds, 0) << file;
    return decoded.pictures;
}

}  // namespace reelkeeper
