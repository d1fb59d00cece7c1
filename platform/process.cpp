#include "platform/process.h"

#include <thread>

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

}  // namespace

Result<Finished> run(const Command& command, std::stop_token stop, std::size_t limit) {
    TRY_ASSIGN(Process child, Process::start(command, stop));
    child.input().close();

    Finished finished;
    std::jthread error_reader([&] { finished.errors = read_tail(child.errors(), limit); });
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
