#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>

#include "platform/calls_posix.h"
#include "platform/child.h"
#include "platform/system.h"
#include "platform/task.h"

namespace platform {
namespace {

using posix::descriptor;
using posix::last_error;
using posix::uninterrupted;

/// The descriptors that a child starts with: its standard streams, then its lifeline.
using ChildDescriptors = std::array<int, 4>;

std::vector<std::string> child_environment(const Command& command) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (!command.environment.contains(variable.substr(0, variable.find('=')))) variables.push_back(variable);
    }
    for (const auto& [name, value] : command.environment) variables.push_back(name + "=" + value);
    return variables;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

Result<pid_t> spawn(const Path& program, const Command& command, const ChildDescriptors& descriptors) {
    std::vector<std::string> words = command.arguments;
    words.insert(words.begin(), program.text());
    std::vector<std::string> variables = child_environment(command);
    const auto argv = c_strings(words);
    const auto envp = c_strings(variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const OnExit destroy_actions([&] { posix_spawn_file_actions_destroy(&actions); });
    int next = 0;
    for (const int source : descriptors) posix_spawn_file_actions_adddup2(&actions, source, next++);
    // Libraries open descriptors of their own, and not all of them mark those close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, next);

    // In a group of its own, the child does not see the terminal's Ctrl+C: ending it properly is our job.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const OnExit destroy_attributes([&] { posix_spawnattr_destroy(&attributes); });
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t id = 0;
    const int failed = ::posix_spawn(&id, argv[0], &actions, &attributes, argv.data(), envp.data());
    if (failed != 0) return last_error("start", program, failed);
    return id;
}

/// Has the kernel send SIGTERM to the child's group when our end of the lifeline closes, however we come to end. The
/// parent-death signal would not do: it follows the thread that started the child.
void arm_lifeline(const Handle& childs_end, pid_t child) {
    ::fcntl(descriptor(childs_end), F_SETOWN, -child);
    ::fcntl(descriptor(childs_end), F_SETSIG, SIGTERM);
    ::fcntl(descriptor(childs_end), F_SETFL, O_ASYNC);
}

/// It is reaped only by the destructor, so until then its id cannot come to mean another process.
class PosixChild final : public system::Child {
public:
    PosixChild(pid_t id, Handle lifeline) : id_(id), lifeline_(std::move(lifeline)) {}

    ~PosixChild() override {
        (void)kill();
        uninterrupted([&] { return ::waitpid(id_, nullptr, 0); });
    }

    Result<void> wait(std::stop_token stop) const override {
        const Handle ended(::syscall(SYS_pidfd_open, id_, 0));
        if (!ended) return last_error();
        const Handle stopped(::eventfd(0, EFD_CLOEXEC));
        if (!stopped) return last_error();

        const std::stop_callback wake(stop, [&] { ::eventfd_write(descriptor(stopped), 1); });
        std::array<pollfd, 2> watched{{{descriptor(ended), POLLIN, 0}, {descriptor(stopped), POLLIN, 0}}};
        if (uninterrupted([&] { return ::poll(watched.data(), watched.size(), -1); }) < 0) return last_error();
        return {};
    }

    std::optional<int> exit_code() const override {
        siginfo_t info{};
        if (::waitid(P_PID, id_, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return std::nullopt;
        if (info.si_code == CLD_EXITED) return info.si_status;
        return was_killed_ && info.si_status == SIGKILL ? Process::killed : 128 + info.si_status;
    }

    Result<void> kill() override {
        if (!exit_code()) was_killed_ = true;
        if (::kill(-id_, SIGKILL) != 0 && errno != ESRCH) return last_error();
        return {};
    }

    std::int64_t id() const override { return id_; }

private:
    pid_t id_;
    Handle lifeline_;
    std::atomic<bool> was_killed_ = false;
};

}  // namespace

void system::survive_broken_pipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

Result<std::size_t> Pipe::read(std::span<char> buffer) {
    const ssize_t count = uninterrupted([&] { return ::read(descriptor(handle_), buffer.data(), buffer.size()); });
    if (count < 0) return last_error();
    return count;
}

Result<void> Pipe::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = uninterrupted([&] { return ::write(descriptor(handle_), bytes.data(), bytes.size()); });
        if (count < 0) return last_error();
        bytes.remove_prefix(count);
    }
    return {};
}

Result<system::PipeEnds> system::make_pipe() {
    std::array<int, 2> ends;
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return last_error();
    return PipeEnds{Handle(ends[0]), Handle(ends[1])};
}

Result<std::unique_ptr<system::Child>> system::Child::start(const Path& program, const Command& command,
                                                            const StandardStreams& streams) {
    ::fcntl(descriptor(streams.input), F_SETPIPE_SZ, 512 * 1024);  // Room for us to prepare while the child works.
    TRY_ASSIGN(PipeEnds lifeline, make_pipe());
    TRY_ASSIGN(const pid_t started, spawn(program, command,
                                          {descriptor(streams.input), descriptor(streams.output),
                                           descriptor(streams.errors), descriptor(lifeline.reading)}));
    arm_lifeline(lifeline.reading, started);
    return std::make_unique<PosixChild>(started, std::move(lifeline.writing));
}

}  // namespace platform
