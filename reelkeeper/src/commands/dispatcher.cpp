/*
 * Turns a command's name and JSON text into a typed call, and the call's result back into JSON
 * text. `find_command` keeps a table in which `command` wraps a plain function together with the
 * keys of its arguments; the wrapper reads the keys into values, calls the function and converts
 * what it returns. `dispatch_command` looks up the name, then runs the entry on the caller's
 * thread or hands it to `AppState::tasks`. Failures to parse, read or run all leave as the error
 * of the one `Result` passed to `answer`.
 */
#include "commands/dispatcher.h"

#include <algorithm>

#include "commands/commands.h"
#include "store/json.h"

namespace reelkeeper {
namespace {

enum class Runs { synchronously, spawned };

struct Command {
    std::string_view name;
    Runs runs;
    std::function<Result<std::string>(AppState&, const Json& arguments)> body;
};

// Tells `read_argument` which parameter types may have their key left out, as `cascade` of
// `delete_room` may.
template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

// Fills `target` from one key. Both kinds of failure get the same prefix: `refresh_room` without
// its key gives "invalid args `roomId` for command `refresh_room`: command refresh_room missing
// required key roomId".
template <class T>
Result<void> read_argument(std::string_view command, const Json& arguments, std::string_view key, T& target) {
    const Result<void> read = is_optional<T> || arguments.contains(key)
                                  ? read_json(member(arguments, key), target)
                                  : fail("command {} missing required key {}", command, key);
    if (!read) return fail("invalid args `{}` for command `{}`: {}", key, command, read.error());
    return {};
}

template <class T>
Result<std::string> answer_for(const Result<T>& result) {
    if (!result) return std::unexpected(result.error());
    // A body without a value still has to answer with valid JSON, hence the literal null.
    if constexpr (std::is_void_v<T>)
        return "null";
    else
        return json_text(*result);
}

/// A command whose body takes the arguments under `keys`, in that order.
template <class T, class... Arguments>
Command command(std::string_view name, Runs runs, Result<T> (*body)(AppState&, Arguments...), auto... keys) {
    const auto call = [=](AppState& app, [[maybe_unused]] const Json& arguments) {
        const auto read_and_run = [&](std::decay_t<Arguments>... values) -> Result<std::string> {
            // The fold stops at the first argument that fails, so `read` keeps that failure and
            // the body is not called. Without keys it reads nothing and `read` stays a success.
            // Keys and parameters are expanded together, so a table entry with the wrong number of
            // keys does not compile.
            Result<void> read;
            (void)((read = read_argument(name, arguments, keys, values)) && ...);
            TRY(read);
            return answer_for(body(app, std::move(values)...));
        };
        // Default values are passed in just to give the lambda one named, writable variable per
        // parameter. Decaying turns a `const std::string&` into a string that lives until the body
        // has returned.
        return read_and_run(std::decay_t<Arguments>()...);
    };
    return {name, runs, call};
}

const Command* find_command(std::string_view name) {
    using enum Runs;
    // Built once, on the first call, and not changed afterwards, so a returned pointer stays valid
    // for a spawned task that uses it later. The order of the keys must be that of the function's
    // parameters, as they are matched by position.
    static const std::vector<Command> commands{
        command("get_rooms", synchronously, get_rooms),
        command("add_room", spawned, add_room, "url"),
        command("refresh_room", spawned, refresh_room, "roomId"),
        command("delete_room", spawned, delete_room, "id", "cascade"),
        command("get_room_task_count", synchronously, get_room_task_count, "roomId"),
        command("get_tasks", synchronously, get_tasks),
        command("delete_task", synchronously, delete_task, "id"),
        command("delete_segment", synchronously, delete_segment, "segmentId"),
        command("start_record", spawned, start_record, "roomId"),
        command("stop_record", spawned, stop_record, "taskId"),
        command("convert_to_mp4", spawned, convert_to_mp4, "taskId"),
        command("convert_segment_to_mp4", spawned, convert_segment_to_mp4, "segmentId"),
        command("set_room_auto_record", spawned, set_room_auto_record, "roomId", "enabled"),
        command("set_room_auto_config", synchronously, set_room_auto_config, "roomId", "monitorMode", "dailyTime"),
        command("set_room_auto_schedule", synchronously, set_room_auto_schedule, "roomId", "dailyTime"),
        command("get_recording_recoveries", synchronously, get_recording_recoveries),
        command("cancel_recording_recovery", spawned, cancel_recording_recovery, "roomId", "recoveryId"),
        command("get_settings_cmd", synchronously, get_settings_cmd),
        command("save_settings_cmd", spawned, save_settings_cmd, "newSettings"),
        command("migrate_db_cmd", spawned, migrate_db_cmd, "newPath"),
        command("check_for_update", spawned, check_for_update),
        command("get_recording_log_info", synchronously, get_recording_log_info),
        command("get_lifecycle_status", synchronously, get_lifecycle_status),
        command("is_autostart_available", synchronously, is_autostart_available),
    };
    const auto found = std::ranges::find(commands, name, &Command::name);
    return found == commands.end() ? nullptr : &*found;
}

Result<std::string> run(AppState& app, const Command& called, std::string_view arguments) {
    // A command without arguments may come with empty text, which is not JSON in itself.
    const auto json = platform::parse_json(arguments.empty() ? "{}" : arguments);
    if (!json) return fail("invalid args for command `{}`: {}", called.name, json.error().message);
    return called.body(app, *json);
}

}  // namespace

bool dispatch_command(AppState& app, std::string_view name, std::string arguments, Answer answer) {
    const Command* called = find_command(name);
    if (!called) return false;
    if (called->runs == Runs::synchronously) {
        answer(run(app, *called, arguments));
        return true;
    }
    // Shared, so that a call whose task cannot start is still answered.
    const auto reply = std::make_shared<Answer>(std::move(answer));
    // The task outlives this call, so it owns the argument text; `called` points into the static
    // table, and `app` must outlast the task.
    const auto spawned = app.tasks.spawn(
        [&app, called, json = std::move(arguments), reply](std::stop_token) { (*reply)(run(app, *called, json)); });
    // If the spawn failed, the lambda did not run, so this is the one call of the reply.
    if (!spawned) (*reply)(fail("无法启动命令 `{}`: {}", called->name, spawned.error().message));
    return true;
}

}  // namespace reelkeeper
