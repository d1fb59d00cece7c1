#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <functional>
#include <mutex>

#include "platform/calls_posix.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/task.h"

namespace platform {
namespace {

using posix::descriptor;
using posix::last_error;
using posix::uninterrupted;

struct PipeEnds {
    Handle reading;
    Handle writing;
};

/// The descriptors that a child starts with: its standard streams, then its lifeline.
using ChildDescriptors = std::array<int, 4>;

Result<PipeEnds> make_pipe() {
    std::array<int, 2> ends;
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return last_error();
    return PipeEnds{Handle(ends[0]), Handle(ends[1])};
}

std::vector<std::string> child_environment(const Command& command) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (!command.environment.contains(variable.substr(0, variable.find('=')))) variables.push_back(variable);
    }
    for (const auto& [name, value] : command.environment) variables.push_back(name + "=" + value);
    return variables;
}

Result<std::vector<char*>> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        if (text.contains('\0')) return failure(ErrorKind::invalid, "an argument or a variable holds a NUL character");
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

Result<pid_t> spawn(const Command& command, const ChildDescriptors& descriptors) {
    TRY_ASSIGN(const Path program, find_executable(command.program));
    std::vector<std::string> words = command.arguments;
    words.insert(words.begin(), program.text());
    std::vector<std::string> variables = child_environment(command);
    TRY_ASSIGN(const auto argv, c_strings(words));
    TRY_ASSIGN(const auto envp, c_strings(variables));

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

struct Process::State {
    State(const State&) = delete;
    explicit State(pid_t child) : id(child) {}

    ~State() {
        kill_on_stop.reset();
        (void)kill();
        uninterrupted([&] { return ::waitpid(id, nullptr, 0); });
    }

    // The child is reaped only by the destructor, so until then its id cannot come to mean another process.
    std::optional<int> exit_code() const {
        siginfo_t info{};
        if (::waitid(P_PID, id, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return std::nullopt;
        if (info.si_code == CLD_EXITED) return info.si_status;
        return was_killed && info.si_status == SIGKILL ? killed : 128 + info.si_status;
    }

    Result<void> kill() {
        if (!exit_code()) was_killed = true;
        if (::kill(-id, SIGKILL) != 0 && errno != ESRCH) return last_error();
        return {};
    }

    const pid_t id;
    Handle ended;  // Becomes readable at the child's end.
    Handle lifeline;
    Pipe input;
    Pipe output;
    Pipe errors;
    std::atomic<bool> was_killed = false;
    std::optional<std::stop_callback<std::function<void()>>> kill_on_stop;
};

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

Result<Process> Process::start(const Command& command, std::stop_token kill_on) {
    if (kill_on.stop_requested()) return cancellation();
    system::survive_broken_pipes();
    TRY_ASSIGN(PipeEnds input, make_pipe());
    TRY_ASSIGN(PipeEnds output, make_pipe());
    TRY_ASSIGN(PipeEnds errors, make_pipe());
    TRY_ASSIGN(PipeEnds lifeline, make_pipe());
    TRY_ASSIGN(const pid_t id, spawn(command, {descriptor(input.reading), descriptor(output.writing),
                                               descriptor(errors.writing), descriptor(lifeline.reading)}));
    arm_lifeline(lifeline.reading, id);

    auto state = std::make_unique<State>(id);
    state->ended = Handle(::syscall(SYS_pidfd_open, id, 0));
    if (!state->ended) return last_error();
    state->lifeline = std::move(lifeline.writing);
    state->input = Pipe(std::move(input.writing));
    state->output = Pipe(std::move(output.reading));
    state->errors = Pipe(std::move(errors.reading));
    state->kill_on_stop.emplace(std::move(kill_on), [child = state.get()] { (void)child->kill(); });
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
    const Handle stopped(::eventfd(0, EFD_CLOEXEC));
    if (!stopped) return last_error();
    const std::stop_callback wake(stop, [&] { ::eventfd_write(descriptor(stopped), 1); });
    std::array<pollfd, 2> watched{{{descriptor(state_->ended), POLLIN, 0}, {descriptor(stopped), POLLIN, 0}}};
    if (uninterrupted([&] { return ::poll(watched.data(), watched.size(), -1); }) < 0) return last_error();

    if (const auto code = exit_code()) return *code;
    if (stop.stop_requested()) return cancellation();
    return last_error(ECHILD);
}

std::optional<int> Process::exit_code() {
    return state_->exit_code();
}

Result<void> Process::kill() {
    return state_->kill();
}

std::int64_t Process::id() const {
    return state_->id;
}

}  // namespace platform
