/*
 * Carries the page's calls into C++ and brings results and events back. A command is offered first
 * to the shell's own services, which need no application state, and then to the dispatcher
 * together with that state. Answers and events leave as posted functions that emit the signals, so
 * both take the same path to the page.
 */
#include "desktop/bridge.h"

#include <optional>

#include "commands/dispatcher.h"
#include "platform/desktop/opener.h"
#include "platform/desktop/qt.h"
#include "store/json.h"
#include "store/version.h"

namespace reelkeeper {
namespace {

using platform::desktop::post;
using platform::desktop::to_qt;

// Parses the whole argument text on each call and reads one member of it. Malformed JSON and a
// value that does not convert to `Value` both come back as errors.
template <class Value>
Result<Value> argument(const std::string& arguments, std::string_view key) {
    TRY_ASSIGN(const Json json, plainly(platform::parse_json(arguments)));
    Value value;
    TRY(read_json(member(json, key), value));
    return value;
}

Result<std::string> open_url(const std::string& arguments) {
    TRY_ASSIGN(const auto url, argument<std::string>(arguments, "url"));
    TRY(plainly(platform::desktop::open_url(url)));
    // The page expects JSON, so a command without a result answers with the JSON text for null.
    return "null";
}

Result<std::string> open_path(const std::string& arguments) {
    TRY_ASSIGN(const auto path, argument<std::string>(arguments, "path"));
    TRY(plainly(platform::desktop::open_path(path)));
    return "null";
}

Result<std::string> reveal_paths(const std::string& arguments) {
    TRY_ASSIGN(const auto paths, argument<std::vector<std::string>>(arguments, "paths"));
    // Stops at the first failure, so earlier paths may have been revealed although the answer is
    // an error.
    for (const std::string& path : paths) TRY(plainly(platform::desktop::reveal_path(path)));
    return "null";
}

/// The services of the shell itself. Nothing if `command` is not one of them.
std::optional<Result<std::string>> run_shell_command(std::string_view command, const std::string& arguments) {
    if (command == "shell:version") return json_text(program_version());
    if (command == "shell:open_url") return open_url(arguments);
    if (command == "shell:open_path") return open_path(arguments);
    if (command == "shell:reveal_paths") return reveal_paths(arguments);
    return std::nullopt;
}

}  // namespace

void Bridge::invoke(int id, const QString& command, const QString& arguments_json) {
    const std::string name = command.toStdString();
    const std::string arguments = arguments_json.toStdString();
    // Captures by value, so the callback stays usable after invoke has returned, as long as the
    // bridge lives.
    const auto answer = [this, id](const Result<std::string>& result) { send_answer(id, result); };

    // Comes before the check of the state, so these commands also work while there is none.
    if (const auto result = run_shell_command(name, arguments)) return answer(*result);
    if (!app_) return answer(fail("the application state is not registered"));
    if (!dispatch_command(*app_, name, arguments, answer)) answer(fail("Command {} not found", name));
}

void Bridge::send_event(std::string_view name, std::string_view json) {
    // The text is copied into the posted function, because the views may no longer be valid when
    // it runs.
    post(*this, [this, event = to_qt(name), payload = to_qt(json)] { Q_EMIT emitted(event, payload); });
}

void Bridge::send_answer(int id, const Result<std::string>& answer) {
    // A result is JSON already and passes unchanged, while an error is plain text and has to be
    // quoted and escaped first.
    const QString json = to_qt(answer ? *answer : json_text(answer.error()));
    post(*this, [this, id, ok = answer.has_value(), json] { Q_EMIT replied(id, ok, json); });
}

}  // namespace reelkeeper
