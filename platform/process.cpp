#include "platform/process.h"

#include <algorithm>
#include <functional>

#include "platform/child.h"
#include "platform/environment.h"
#include "platform/system.h"
#include "platform/task.h"

namespace platform {
namespace {

/// Backslashes are literal, except that a run of them before a quote stands for half as many.
void append_quoted(std::string& line, std::string_view word) {
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '"') line.append(backslashes + 1, '\\');
        backslashes = c == '\\' ? backslashes + 1 : 0;
        line += c;
    }
    line.append(backslashes, '\\');
    line += '"';
}

bool holds_nul(const Command& command) {
    const auto has_nul = [](const std::string& text) { return text.contains('\0'); };
    return std::ranges::any_of(command.arguments, has_nul) ||
           std::ranges::any_of(command.environment,
                               [&](const auto& entry) { return has_nul(entry.first + entry.second); });
}

}  // namespace

struct Process::State {
    Pipe input;
    Pipe output;
    Pipe errors;
    std::unique_ptr<system::Child> child;
    std::optional<std::stop_callback<std::function<void()>>> kill_on_stop;
};

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

Result<Process> Process::start(const Command& command, std::stop_token kill_on) {
    if (kill_on.stop_requested()) return cancellation();
    if (holds_nul(command)) return failure(ErrorKind::invalid, "an argument or a variable holds a NUL character");
    TRY_ASSIGN(const Path program, find_executable(command.program));

    system::survive_broken_pipes();
    TRY_ASSIGN(system::PipeEnds input, system::make_pipe());
    TRY_ASSIGN(system::PipeEnds output, system::make_pipe());
    TRY_ASSIGN(system::PipeEnds errors, system::make_pipe());
    auto state = std::make_unique<State>();
    TRY_ASSIGN(state->child, system::Child::start(program, command, {input.reading, output.writing, errors.writing}));
    state->input = Pipe(std::move(input.writing));
    state->output = Pipe(std::move(output.reading));
    state->errors = Pipe(std::move(errors.reading));
    state->kill_on_stop.emplace(std::move(kill_on), [child = state->child.get()] { (void)child->kill(); });
    return Process(std::move(state));
}

Pipe& Process::input() {
    return state_->input;
}

Pipe& Process::output() {
    return state_->output;
}

Pipe& Process::errors() {
    return state_->errors;
}

Result<int> Process::wait(std::stop_token stop) {
    TRY(state_->child->wait(stop));
    if (const auto code = exit_code()) return *code;
    if (stop.stop_requested()) return cancellation();
    return failure(ErrorKind::other, "the exit code of the child process was lost");
}

std::optional<int> Process::exit_code() {
    return state_->child->exit_code();
}

Result<void> Process::kill() {
    return state_->child->kill();
}

std::int64_t Process::id() const {
    return state_->child->id();
}

Result<Finished> run(const Command& command, std::stop_token stop, std::size_t limit) {
    TRY_ASSIGN(Process child, Process::start(command, stop));
    child.input().close();

    Finished finished;
    // Should it fail, the child is killed and reaped on the way out.
    TRY_ASSIGN(std::jthread error_reader, start_thread([&] { finished.errors = read_tail(child.errors(), limit); }));
    finished.output = read_tail(child.output(), limit);
    error_reader.join();

    TRY_ASSIGN(finished.exit_code, child.wait());
    if (finished.exit_code != 0 && stop.stop_requested()) return cancellation();
    return finished;
}

std::string windows_command_line(const Path& program, const std::vector<std::string>& arguments) {
    std::string line = '"' + program.text() + '"';
    for (const std::string& argument : arguments) {
        line += ' ';
        // The wildcards are quoted for programs whose run-time library would expand them.
        if (argument.empty() || argument.find_first_of(" \t\n\v\"*?") != std::string::npos) {
            append_quoted(line, argument);
        } else {
            line += argument;
        }
    }
    return line;
}

}  // namespace platform
