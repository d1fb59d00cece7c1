#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/path.h"

namespace platform {

enum class System { windows, gnu_linux };

inline constexpr System this_system = native_path_style == PathStyle::windows ? System::windows : System::gnu_linux;
/// What the name of a program ends in.
inline constexpr std::string_view executable_suffix = this_system == System::windows ? ".exe" : "";

/// The processor this program was built for: "amd64" or "arm64".
[[nodiscard]] std::string_view architecture();

/// A variable of this process. Nothing if it is not set, which differs from empty.
[[nodiscard]] std::optional<std::string> environment(std::string_view name);
/// Sets or removes a variable. Libraries read variables without a lock, so do this before starting threads.
void set_environment(std::string_view name, const std::optional<std::string>& value);

/// The arguments that `main` was given, without the program's name, as UTF-8.
[[nodiscard]] std::vector<std::string> program_arguments(int argc, char** argv);
[[nodiscard]] Result<Path> program_path();

/// The user's name: `USERNAME`, and on Linux, which seldom sets that, else `USER`.
[[nodiscard]] std::optional<std::string> user_name();
/// Whether this is Linux's root user.
[[nodiscard]] bool is_superuser();
[[nodiscard]] Result<Path> home_folder();
/// Where programs keep the user's configuration: `APPDATA`, or `XDG_CONFIG_HOME` with its usual default.
[[nodiscard]] Result<Path> config_folder();
/// This layer's own folder in there, which holds the key for secrets and the programs' instance locks.
[[nodiscard]] Result<Path> shared_folder();
[[nodiscard]] Path temp_folder();

/// The program that `name` stands for: searched on `PATH` if it is a bare name, but never in the working folder. Only
/// what the system runs directly counts, so on Windows no batch file, whose arguments a shell would read.
[[nodiscard]] Result<Path> find_executable(const Path& name);

/// Writes to the console that started the program, even if this is a windowed program.
void write_standard_output(std::string_view text);
void write_standard_error(std::string_view text);

}  // namespace platform
