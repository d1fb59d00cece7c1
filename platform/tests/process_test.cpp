/*
 * Starts a helper program in several roles and checks what passes between it and its parent:
 * arguments, variables, streams, exit codes and stops. The fixture tells whether a child lives by
 * a lock file, which also works once the handle of the child is gone. A test therefore starts a
 * holder, waits for its first line, acts, and then tries the lock.
 */
#include "platform/process.h"

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/task.h"
#include "testing/support.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using harness::kind_of;
using harness::must;

Command child(std::vector<std::string> arguments) {
    return {harness::helper_program("platform_child"), std::move(arguments)};
}

class Processes : public testing::Test {
protected:
    /// Starts a child that holds a lock for as long as it lives.
    Process start_holder(const char* role = "hold", std::stop_token kill_on = {}) {
        Process process = must(Process::start(child({role, lock_file.text()}), std::move(kill_on)));
        // Reading this line waits until the child has the lock; without it, the check below would
        // race with the start.
        EXPECT_EQ(must(LineReader(process.output()).next()), "holding");
        EXPECT_TRUE(holder_lives());
        return process;
    }

    // A lock that cannot be taken is held by a living child. The file is opened only for this
    // expression, so the probe does not keep the lock.
    bool holder_lives() { return !must(must(File::open(lock_file, File::Mode::append)).try_lock()); }

    harness::Scratch folder;
    // Must stay below `folder`, from which it is initialized.
    const Path lock_file = folder / "lock";
};

TEST_F(Processes, ArgumentsArriveExactlyAndNoShellReadsThem) {
    // An empty word, trailing backslashes and backslashes before a quote are where the quoting of
    // a Windows command line goes wrong.
    const std::vector<std::string> words{"",      "two words", "主播 😀",      R"(a\)",      R"(a b\\)",
                                         R"(\")", "\"",        "$(id) & | >", "%PATH% * ^", "line\nbreak"};
    Command command = child({"arguments"});
    std::string expected;
    for (const std::string& word : words) {
        command.arguments.push_back(word);
        // The brackets show where each argument ends: an empty word arrives as "<>", and a split
        // one as two pairs.
        expected += "<" + word + ">";
    }
    EXPECT_EQ(must(run(command)).output, expected);

    // The length keeps the NUL in the word. Passed on, it would end the argument early, so it has
    // to be refused.
    command.arguments.emplace_back("a\0b", 3);
    EXPECT_EQ(kind_of(run(command)), ErrorKind::invalid);
    // 4 MiB is more than either Linux or Windows takes as one argument.
    EXPECT_EQ(kind_of(run(child({"arguments", std::string(4 << 20, 'x')}))), ErrorKind::too_large);
}

TEST_F(Processes, ExtraVariablesReachOnlyTheChild) {
    const harness::ScopedVariable ours("REEL_VALUE", "ours");
    Command command = child({"variable", "REEL_VALUE"});
    EXPECT_EQ(must(run(command)).output, "ours");
    command.environment["REEL_VALUE"] = "它的";
    EXPECT_EQ(must(run(command)).output, "它的");
    EXPECT_EQ(environment("REEL_VALUE"), "ours");
}

TEST_F(Processes, RunDrainsBothStreamsAndKeepsTheirEnds) {
    // The limit of 12 holds for each stream: "last output" has 11 bytes, so one "o" of the flood
    // remains, and "last error" has 10, so two "e" remain. An exit code other than zero is still a
    // finished run.
    const Finished finished = must(run(child({"flood"}), {}, 12));
    EXPECT_EQ(finished.exit_code, 7);
    EXPECT_EQ(finished.output, "olast output");
    EXPECT_EQ(finished.errors, "eelast error");
}

TEST_F(Processes, ABareNameIsSearchedOnThePath) {
    EXPECT_EQ(kind_of(run({"platform_child", {"arguments"}})), ErrorKind::not_found);
    // Only the folder of "any" is used, so that name need not exist.
    const harness::ScopedVariable path("PATH", harness::helper_program("any").parent().text());
    EXPECT_EQ(must(run({"platform_child", {"arguments", "found"}})).output, "<found>");
    EXPECT_EQ(kind_of(find_executable(folder.path())), ErrorKind::not_found);
}

TEST_F(Processes, WritingToAChildThatEndedIsAnError) {
    Process process = must(Process::start(child({"arguments"})));
    // After the wait nobody reads the pipe, so the write must fail instead of blocking on a full
    // one.
    EXPECT_EQ(must(process.wait()), 0);
    EXPECT_EQ(kind_of(process.input().write(std::string(1 << 20, 'x'))), ErrorKind::broken_pipe);
    // Killing a child that has ended succeeds and leaves its exit code as it was.
    EXPECT_TRUE(process.kill());
    EXPECT_EQ(process.exit_code(), 0);
}

TEST_F(Processes, AStopEndsAWaitOrKills) {
    std::stop_source kill;
    // Two stops are at work: this token kills the child, while the one given to `wait` ends only
    // the waiting and leaves the child running.
    Process process = start_holder("hold", kill.get_token());
    const Deadline limit(Clock::system(), 20ms);
    EXPECT_EQ(kind_of(process.wait(limit.token())), ErrorKind::cancelled);
    EXPECT_EQ(process.exit_code(), std::nullopt);

    kill.request_stop();
    EXPECT_EQ(must(process.wait()), Process::killed);

    const Deadline run_limit(Clock::system(), 20ms);
    EXPECT_EQ(kind_of(run(child({"hold", lock_file.text()}), run_limit.token())), ErrorKind::cancelled);
}

TEST_F(Processes, AChildEndsWithItsHandleAndWithItsParent) {
    (void)start_holder();
    // The discarded handle was destroyed in the statement above. The lock may take a moment to be
    // released, hence the repeated look.
    EXPECT_TRUE(harness::eventually([&] { return !holder_lives(); }));

    Process parent = start_holder("parent");
    parent.input().close();  // It now ends without running a destructor.
    // Once this child has ended, a lock that is still held belongs to a process that outlived it.
    EXPECT_EQ(must(parent.wait()), 0);
    EXPECT_TRUE(harness::eventually([&] { return !holder_lives(); }));
}

// A child that inherited another's input would keep that one from ever seeing the end of it.
TEST_F(Processes, ChildrenStartedAtOnceShareNoPipe) {
    Guarded<std::vector<Process>> started;
    TaskGroup starters;
    for (int count = 0; count < 12; ++count) {
        must(starters.spawn([&](std::stop_token) {
            Process process = must(Process::start(child({"echo"})));
            started.lock()->push_back(std::move(process));
        }));
    }
    // Every handle must be in the vector before the loop below reads it.
    starters.join();

    // The lock is declared in the loop header and so is held until the loop ends.
    for (const auto processes = started.lock(); Process & process : *processes) {
        must(process.input().write("hello\n"));
        // The echo ends only when its input does, and `read_all` returns only then. The children
        // later in the vector are still running with open inputs at this point.
        process.input().close();
        EXPECT_EQ(must(read_all(process.output())), "hello\n");
    }
}

}  // namespace
}  // namespace platform
