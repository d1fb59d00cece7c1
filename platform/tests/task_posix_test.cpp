#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/file.h"
#include "platform/process.h"
#include "platform/task.h"
#include "platform/text.h"
#include "testing/support.h"

namespace platform {
namespace {

// Owns no file and runs no process, so no limit of its threads is reached by anything else.
constexpr uid_t stranger = 54321;

rlim_t threads_of_this_process() {
    const std::string status = read_file("/proc/self/status").value_or("");
    for (const std::string_view line : split(status, '\n')) {
        if (line.starts_with("Threads:")) return parse_integer<rlim_t>(trim(line.substr(8))).value_or(0);
    }
    return 0;
}

bool limit_threads(rlim_t most) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NPROC, &limit) == 0 && (limit.rlim_cur = most, ::setrlimit(RLIMIT_NPROC, &limit) == 0);
}

bool from_lack_of_threads(const Error& error) {
    return error.message.starts_with("the system could not start another thread: ");
}

/// What went wrong, or nothing. Run in a process of its own, as a user whose threads are all in it.
std::string thread_shortage_is_an_error() {
    rlimit before{};
    if (::getrlimit(RLIMIT_NPROC, &before) != 0 || ::setgid(stranger) != 0 || ::setuid(stranger) != 0) {
        return "could not become an unprivileged user";
    }
    const rlim_t threads = threads_of_this_process();

    TaskGroup tasks;
    const auto captured = std::make_shared<int>();
    if (!limit_threads(threads)) return "could not limit the threads";
    const auto spawned = tasks.spawn([captured](std::stop_token) {});
    if (spawned || !from_lack_of_threads(spawned.error())) return "a task started beyond the limit";
    if (captured.use_count() != 1 || tasks.running() != 0) return "the task that could not start was kept";
    tasks.join();

    // Room for the child but not for the reader of its errors. The second run can start its child only if the first
    // one's child was reaped.
    if (!limit_threads(threads + 1)) return "could not limit the threads";
    for (int round = 0; round < 2; ++round) {
        const auto ran = run({"sleep", {"60"}});
        if (ran) return "a run started without the reader of its errors";
        if (!from_lack_of_threads(ran.error())) return "a run failed otherwise: " + ran.error().text();
    }

    if (::setrlimit(RLIMIT_NPROC, &before) != 0) return "could not lift the limit";
    Watch<bool> done;
    if (!tasks.spawn([&](std::stop_token) { done.set(true); })) return "no task started after the limit was lifted";
    tasks.join();
    return done.get() ? "" : "the task that started did not run";
}

// Root is never short of threads, so the process becomes another user before it limits itself.
TEST(ThreadShortage, IsAnErrorThatLeavesNothingRunning) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root, to become a user whose threads are all its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problem = thread_shortage_is_an_error();
            std::fputs(problem.c_str(), stderr);
            std::_Exit(problem.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
