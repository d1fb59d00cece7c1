/*
 * Watches and controls a program from outside, through /proc and signals. Resource figures and
 * child lists are snapshots, in which whatever cannot be read counts as empty. RunningProgram
 * starts its command without a screen and gives each output pipe a reader task, which runs
 * alongside the test's own calls.
 */
#include "testing/running_posix.h"

#include <fmt/format.h>

#include <csignal>
#include <ctime>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/text.h"
#include "testing/must.h"

namespace harness {
namespace {

using namespace std::chrono_literals;

// A process may end between two reads, so a missing file gives an empty text instead of an error.
std::string proc_text(std::int64_t id, std::string_view name) {
    return platform::read_file(fmt::format("/proc/{}/{}", id, name)).value_or("");
}

std::vector<platform::FolderEntry> proc_entries(std::int64_t id, std::string_view name) {
    return platform::list_folder(fmt::format("/proc/{}/{}", id, name)).value_or(std::vector<platform::FolderEntry>());
}

platform::Command without_a_screen(platform::Command command) {
    command.environment.insert({{"QT_QPA_PLATFORM", "offscreen"},
                                {"QT_QUICK_BACKEND", "software"},
                                {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"},
                                {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});
    return command;
}

}  // namespace

Usage usage_of(std::int64_t process_id) {
    Usage usage{.threads = static_cast<int>(proc_entries(process_id, "task").size()),
                .descriptors = static_cast<int>(proc_entries(process_id, "fd").size())};

    const std::string memory = proc_text(process_id, "smaps_rollup");
    // The kernel gives these values in kB, so a line "Pss: 12 kB" becomes 12 * 1024 = 12288 bytes.
    // The newline in the label ties it to the start of a line, which keeps "SwapPss:" from
    // matching. A missing label gives 0.
    const auto bytes_of = [&](std::string_view label) {
        const std::size_t at = memory.find(label);
        return at == std::string::npos ? 0 : std::stoll(memory.substr(at + label.size())) * 1024;
    };
    usage.memory = bytes_of("\nPss:");
    usage.heap = bytes_of("\nAnonymous:");

    clockid_t clock = 0;
    timespec spent{};
    // If the process has no clock any more, `spent` stays zero and so does the CPU time.
    if (::clock_getcpuclockid(static_cast<pid_t>(process_id), &clock) == 0) ::clock_gettime(clock, &spent);
    usage.cpu = std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
    return usage;
}

std::vector<std::int64_t> children_of(std::int64_t process_id) {
    std::vector<std::int64_t> children;
    // The kernel lists children under the thread that started them, so the lists of all threads
    // are joined.
    for (const auto& thread : proc_entries(process_id, "task")) {
        const std::string list = proc_text(process_id, "task/" + thread.name + "/children");
        for (const std::string_view word : platform::split(list, ' ')) {
            if (const auto id = platform::parse_integer<std::int64_t>(word)) children.push_back(*id);
        }
    }
    return children;
}

std::map<std::string, std::string> refusing_a_thread(std::string_view word, int nth) {
    // By name, since a path in LD_PRELOAD ends at a space, and the library's folder may have one.
    return {{"LD_PRELOAD", "thread_refusal.so"},
            {"LD_LIBRARY_PATH", must(platform::program_path()).parent().text()},
            {"REFUSED_THREAD", fmt::format("{}:{}", word, nth)}};
}

RunningProgram::RunningProgram(platform::Command command)
    : process_(must(platform::Process::start(without_a_screen(std::move(command))))) {
    // Nobody needs this output, but it must be drained: a full pipe would block the program in its
    // next write.
    must(readers_.spawn([this](std::stop_token) { (void)platform::read_tail(process_.output(), 0); }));
    must(readers_.spawn([this](std::stop_token) {
        platform::LineReader lines(process_.errors());
        // A read error becomes an empty optional here and ends the loop just as the end of the
        // stream does.
        while (const auto line = lines.next().value_or(std::nullopt)) {
            // The lock is taken per line, not while waiting for one, so `errors()` can be called
            // while the program runs.
            const auto errors = errors_.lock();
            *errors = platform::last_bytes(*errors + *line + "\n", 4096);
        }
    }));
}

void RunningProgram::ask_to_quit() const {
    ::kill(static_cast<pid_t>(id()), SIGTERM);
}

int RunningProgram::quit() {
    ask_to_quit();
    // Starts counting after the signal, and gives the wait a limit of two minutes.
    const platform::Deadline patience(platform::Clock::system(), 2min);
    return must(process_.wait(patience.token()));
}

}  // namespace harness
