/*
 * Reads and changes the process environment on Linux and derives the user's folders from it. The
 * folder functions go through `folder_variable`, which accepts absolute paths only, and fall back
 * or fail from there.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/system.h"

namespace platform {
namespace {

// An empty or relative value counts as not set: with `XDG_CONFIG_HOME` as "conf", `config_folder`
// goes on to ".config" in the home folder.
std::optional<Path> folder_variable(std::string_view name) {
    Path folder = environment(name).value_or("");
    return folder.is_absolute() ? std::optional(std::move(folder)) : std::nullopt;
}

void write_stream(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    // Without this, the text could sit in the buffer and be lost if the process ends abruptly.
    std::fflush(stream);
}

}  // namespace

std::optional<std::string> environment(std::string_view name) {
    // The name is copied because a view need not end in a NUL. The value is copied too, since a
    // later change of the environment may invalidate the pointer.
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void set_environment(std::string_view name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(std::string(name).c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(std::string(name).c_str());
    }
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    // `argc` can be 0, and then `argv + 1` would lie beyond the end.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

Result<Path> program_path() {
    // Kept from the first call: the link dangles once an update has replaced the file.
    static const Result<Path> path = canonical("/proc/self/exe");
    return path;
}

std::optional<std::string> user_name() {
    auto name = environment("USERNAME");
    // A `USERNAME` that is set but empty is returned as it is; `USER` is asked only if the former
    // is missing.
    return name ? name : environment("USER");
}

bool is_superuser() {
    // Takes the effective user, whose rights decide what the process may do.
    return ::geteuid() == 0;
}

Result<Path> home_folder() {
    if (auto home = folder_variable("HOME")) return *std::move(home);
    return failure(ErrorKind::not_found, "HOME is not set");
}

Result<Path> config_folder() {
    if (auto chosen = folder_variable("XDG_CONFIG_HOME")) return *std::move(chosen);
    TRY_ASSIGN(const Path home, home_folder());
    return home / ".config";
}

Path temp_folder() {
    return folder_variable("TMPDIR").value_or("/tmp");
}

void write_standard_output(std::string_view text) {
    write_stream(stdout, text);
}

void write_standard_error(std::string_view text) {
    write_stream(stderr, text);
}

std::optional<Path> system::as_executable(const Path& candidate) {
    // The file test is needed because on a folder `X_OK` means that it may be entered.
    if (is_file(candidate) && ::access(candidate.text().c_str(), X_OK) == 0) return candidate;
    return std::nullopt;
}

std::string system::desktop_proxy(const Url&) {
    return {};
}

}  // namespace platform
