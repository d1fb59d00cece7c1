/*
 * Holds the parts of the environment layer that both systems share; the search for programs leaves
 * the final test of each candidate to `system::as_executable`.
 */
#include "platform/environment.h"

#include "platform/system.h"
#include "platform/text.h"

namespace platform {

std::string_view architecture() {
#if defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#else
    return "amd64";
#endif
}

Result<Path> shared_folder() {
    TRY_ASSIGN(const Path folder, config_folder());
    return folder / "reel-recorders";
}

Result<Path> find_executable(const Path& name) {
    // A name with a folder part is tested as it stands, and `PATH` is not consulted even if that
    // fails.
    if (!name.parent().empty()) {
        if (auto program = system::as_executable(name)) return *std::move(program);
    } else if (!name.empty()) {
        const std::string search_path = environment("PATH").value_or("");
        for (const std::string_view entry : split(search_path, system::list_separator)) {
            const Path folder = trim(entry, "\"");
            // An empty or relative entry would lead to the working folder. Of "/usr/bin::tools",
            // only "/usr/bin" is searched.
            if (!folder.is_absolute()) continue;
            if (auto program = system::as_executable(folder / name.text())) return *std::move(program);
        }
    }
    return std::unexpected(Error{ErrorKind::not_found, "no such executable program", "find", name.text()});
}

}  // namespace platform
