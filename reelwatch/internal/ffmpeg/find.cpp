/*
 * Locates an ffmpeg executable and proves that it works by running it. `Check` takes the first
 * path that `Find` can resolve, hands it to `probe` and returns it if that succeeds; a failed
 * probe does not move on to the next candidate.
 */
#include "ffmpeg/find.h"

#include <vector>

#include "platform/environment.h"
#include "platform/process.h"

namespace reelwatch::ffmpeg {
namespace {

using platform::Path;

std::string executableName() {
    return "ffmpeg" + std::string(platform::executable_suffix);
}

// The order is the priority, since `Find` stops at the first hit. A folder that cannot be
// determined just drops its candidate.
std::vector<Path> usualPlaces() {
    std::vector<Path> places;
    if (const auto program = platform::program_path()) places.push_back(program->parent() / executableName());
    places.emplace_back("ffmpeg");
    if (const auto managed = ManagedPath()) places.push_back(*managed);
    return places;
}

}  // namespace

fault::Result<Path> ManagedPath() {
    TRY_ASSIGN(const Path folder, platform::config_folder());
    return folder / "Reelwatch" / "bin" / executableName();
}

fault::Result<Path> Find(std::string_view configured) {
    // A configured path is the sole candidate, so a wrong one fails here instead of falling back
    // to another copy.
    for (const Path& candidate : configured.empty() ? usualPlaces() : std::vector{Path(configured)}) {
        if (const auto found = platform::find_executable(candidate)) return *found;
    }
    return fault::Fail("FFmpeg was not found; install it from Settings");
}

fault::Result<void> probe(const fault::Token& token, const Path& executable, platform::Clock& clock) {
    const platform::Deadline limit(clock, std::chrono::seconds(5), token.Stop());
    const auto run = platform::run({executable, {"-version"}}, limit.token());
    // Exit code 0 alone would let through any program that tolerates `-version`.
    if (run && run->exit_code == 0 && run->output.starts_with("ffmpeg version ")) return {};
    return fault::Fail("FFmpeg could not start; choose a compatible executable or install it from Settings");
}

fault::Result<Path> Check(const fault::Token& token, std::string_view configured, platform::Clock& clock) {
    TRY_ASSIGN(const Path executable, Find(configured));
    TRY(probe(token, executable, clock));
    return executable;
}

}  // namespace reelwatch::ffmpeg
