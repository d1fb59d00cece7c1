// The child of the process tests. Its first argument says what it does.

#include <iostream>
#include <thread>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"

using namespace platform;

int main(int argc, char** argv) {
    const std::vector<std::string> words = program_arguments(argc, argv);
    const std::string& role = words.at(0);

    if (role == "arguments") {
        for (const std::string& word : std::span(words).subspan(1)) write_standard_output("<" + word + ">");
    } else if (role == "variable") {
        write_standard_output(environment(words.at(1)).value_or("unset"));
    } else if (role == "echo") {
        for (std::string line; std::getline(std::cin, line);) write_standard_output(line + "\n");
    } else if (role == "flood") {
        write_standard_error(std::string(1 << 20, 'e') + "last error");
        write_standard_output(std::string(1 << 20, 'o') + "last output");
        return 7;
    } else if (role == "hold") {  // Keeps a file locked until it is ended.
        File file = File::open(words.at(1), File::Mode::append).value();
        while (!file.try_lock().value()) std::this_thread::yield();
        write_standard_output("holding\n");
        std::this_thread::sleep_for(std::chrono::minutes(5));
    } else if (role == "parent") {  // Has a child of its own do the same.
        Process child = Process::start({program_path().value(), {"hold", words.at(1)}}).value();
        write_standard_output(LineReader(child.output()).next().value().value() + "\n");
        std::getchar();
        std::_Exit(0);
    }
    return 0;
}
