#include <array>
#include <cwchar>

#include "platform/calls_win32.h"
#include "platform/child.h"
#include "platform/system.h"
#include "platform/task.h"

namespace platform {
namespace {

using win32::last_error;
using win32::native;
using win32::own;
using win32::to_wide;

constexpr std::size_t longest_command_line = 32766;

/// A job whose processes end when its handle closes, however we come to end.
Result<Handle> make_job() {
    Handle job = own(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !::SetInformationJobObject(native(job), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return last_error();
    }
    return job;
}

struct NameOrder {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    }
};

/// "name=value" texts, sorted without regard to case, each ended by a NUL.
std::wstring environment_block(const Command& command) {
    std::map<std::wstring, std::wstring, NameOrder> variables;
    wchar_t* ours = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = ours; entry && *entry; entry += std::wcslen(entry) + 1) {
        // A name may begin with "=".
        if (const wchar_t* sign = std::wcschr(entry + 1, L'=')) variables[{entry, sign}] = sign + 1;
    }
    ::FreeEnvironmentStringsW(ours);
    for (const auto& [name, value] : command.environment) {
        variables.erase(to_wide(name));  // The child gets our spelling of the name, too.
        variables[to_wide(name)] = to_wide(value);
    }

    std::wstring block;
    for (const auto& [name, value] : variables) block += name + L'=' + value + L'\0';
    return block + L'\0';
}

/// Starts the child suspended, with `streams` and no other handle of ours.
Result<PROCESS_INFORMATION> spawn(const Path& program, const Command& command, std::array<HANDLE, 3> streams) {
    std::wstring line = to_wide(windows_command_line(program, command.arguments));
    if (line.size() > longest_command_line) return failure(ErrorKind::too_large, "the command line is too long");
    std::wstring variables = environment_block(command);
    const std::wstring image = native(program);

    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    STARTUPINFOEXW startup{};
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)) return last_error();
    const OnExit destroy_attributes([&] { ::DeleteProcThreadAttributeList(startup.lpAttributeList); });
    for (const HANDLE stream : streams) ::SetHandleInformation(stream, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    if (!::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, streams.data(),
                                     sizeof streams, nullptr, nullptr)) {
        return last_error();
    }

    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams[0];
    startup.StartupInfo.hStdOutput = streams[1];
    startup.StartupInfo.hStdError = streams[2];
    constexpr DWORD flags =
        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(image.c_str(), line.data(), nullptr, nullptr, TRUE, flags, variables.data(), nullptr,
                          &startup.StartupInfo, &child)) {
        return last_error("start", program);
    }
    return child;
}

class WindowsChild final : public system::Child {
public:
    WindowsChild(Handle process, Handle job) : process_(std::move(process)), job_(std::move(job)) {
        // Where the job is refused, a recording without the safety net is better than none.
        ::AssignProcessToJobObject(native(job_), native(process_));
    }

    ~WindowsChild() override {
        // Until it is gone it keeps its files open, and they could not be removed.
        if (kill()) ::WaitForSingleObject(native(process_), INFINITE);
    }

    Result<void> wait(std::stop_token stop) const override {
        const Handle stopped = own(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stopped) return last_error();
        const std::stop_callback wake(stop, [&] { ::SetEvent(native(stopped)); });
        const std::array watched{native(process_), native(stopped)};
        if (::WaitForMultipleObjects(2, watched.data(), FALSE, INFINITE) == WAIT_FAILED) return last_error();
        return {};
    }

    std::optional<int> exit_code() const override {
        DWORD code = 0;
        if (::WaitForSingleObject(native(process_), 0) != WAIT_OBJECT_0) return std::nullopt;
        return ::GetExitCodeProcess(native(process_), &code) ? std::optional(static_cast<int>(code)) : std::nullopt;
    }

    Result<void> kill() override {
        const DWORD refusal = ::TerminateProcess(native(process_), Process::killed) ? ERROR_SUCCESS : ::GetLastError();
        ::TerminateJobObject(native(job_), Process::killed);
        // Access is denied to a process that is ending already.
        if (refusal != ERROR_SUCCESS && refusal != ERROR_ACCESS_DENIED) return last_error(refusal);
        return {};
    }

    std::int64_t id() const override { return ::GetProcessId(native(process_)); }

private:
    Handle process_;
    Handle job_;
};

}  // namespace

void system::survive_broken_pipes() {}

Result<std::size_t> Pipe::read(std::span<char> buffer) {
    DWORD count = 0;
    while (count == 0 && !buffer.empty()) {  // An empty write is not the end.
        if (::ReadFile(native(handle_), buffer.data(), win32::portion(buffer.size()), &count, nullptr)) continue;
        if (::GetLastError() == ERROR_BROKEN_PIPE) break;
        return last_error();
    }
    return count;
}

Result<void> Pipe::write(std::string_view bytes) {
    for (DWORD count = 0; !bytes.empty(); bytes.remove_prefix(count)) {
        if (!::WriteFile(native(handle_), bytes.data(), win32::portion(bytes.size()), &count, nullptr))
            return last_error();
    }
    return {};
}

Result<system::PipeEnds> system::make_pipe() {
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!::CreatePipe(&reading, &writing, nullptr, 64 * 1024)) return last_error();
    return PipeEnds{own(reading), own(writing)};
}

Result<std::unique_ptr<system::Child>> system::Child::start(const Path& program, const Command& command,
                                                            const StandardStreams& streams) {
    TRY_ASSIGN(Handle job, make_job());
    TRY_ASSIGN(const PROCESS_INFORMATION started,
               spawn(program, command, {native(streams.input), native(streams.output), native(streams.errors)}));
    const Handle thread = own(started.hThread);
    auto child = std::make_unique<WindowsChild>(own(started.hProcess), std::move(job));
    if (::ResumeThread(native(thread)) == static_cast<DWORD>(-1)) return last_error();
    return child;
}

}  // namespace platform
