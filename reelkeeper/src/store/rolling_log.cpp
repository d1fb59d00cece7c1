#include "store/rolling_log.h"

#include <fmt/core.h>

#include "platform/file.h"
#include "platform/text.h"
#include "store/names.h"
#include "store/redaction.h"

namespace reelkeeper {
namespace {

using platform::Path;

constexpr std::uint64_t mebibyte = 1024 * 1024;

template <class T>
platform::Result<void> unless_missing(const platform::Result<T>& result) {
    if (result || result.error().kind == platform::ErrorKind::not_found) return {};
    return std::unexpected(result.error());
}

}  // namespace

RollingLog::RollingLog(Path folder, std::string stem, Limits limits, const platform::Clock& clock)
    : folder_(std::move(folder)), stem_(std::move(stem)), clock_(clock), state_(State{.limits = limits}) {}

bool RollingLog::configure(const Limits& limits) {
    const auto state = state_.lock();
    if (state->limits == limits) return false;
    state->limits = limits;
    state->sweep_pending = true;
    return true;
}

void RollingLog::append(std::string line) {
    line += '\n';
    const auto state = state_.lock();
    if (!state->limits.enabled) return;
    if (const auto written = write(*state, line); !written) {
        state->last_error = fmt::format("{} 日志写入失败: {}", format_log_time(clock_.wall()),
                                        sanitize_log_text(written.error().message));
    }
}

std::string RollingLog::backup_name(std::uint64_t number) const {
    return fmt::format("{}.{}.log", stem_, number);
}

platform::Result<void> RollingLog::write(State& state, std::string_view line) const {
    TRY(platform::create_folders(folder_));
    // Neither a sweep nor a rotation that a held file blocks costs a line, so neither is a failure to report: each is
    // tried again at the next line.
    if (state.sweep_pending && sweep(state.limits.backup_count)) state.sweep_pending = false;

    const Path current = folder_ / fmt::format("{}.log", stem_);
    const auto status = platform::status(current);
    TRY(unless_missing(status));
    const auto size = static_cast<std::uint64_t>(status ? status->size : 0);
    // Until a blocked rotation goes through, the lines go where the others are, and the file grows past its limit.
    if (size > 0 && size + line.size() > state.limits.max_size_mib * mebibyte)
        (void)rotate(current, state.limits.backup_count);

    TRY_ASSIGN(auto file, platform::File::open(current, platform::File::Mode::append));
    TRY(file.write(line));
    return file.close();
}

platform::Result<void> RollingLog::sweep(std::uint64_t backup_count) const {
    TRY_ASSIGN(const auto entries, platform::list_folder(folder_));
    for (const auto& [name, type] : entries) {
        const auto pieces = platform::split(name, '.');
        const auto number = pieces.size() == 3 ? platform::parse_integer<std::uint64_t>(pieces[1]) : std::nullopt;
        if (number && *number > backup_count && name == backup_name(*number) && type == platform::FileType::regular)
            TRY(platform::remove_file(folder_ / name));
    }
    return {};
}

// A viewer may hold any file here for hours, and then neither it nor its place can be taken. So every step moves a file
// into a place that is free: a step that fails has moved nothing, and those before it have only moved the gap down.
platform::Result<void> RollingLog::rotate(const Path& current, std::uint64_t backup_count) const {
    // An earlier version rotated through "stem.0.log". What one left there is newer than every backup.
    const Path left = folder_ / backup_name(0);
    if (const auto found = platform::status(left); found && found->type == platform::FileType::regular)
        TRY(shift_into_backups(left, backup_count));
    return shift_into_backups(current, backup_count);
}

platform::Result<void> RollingLog::shift_into_backups(const Path& newest, std::uint64_t backup_count) const {
    std::uint64_t free = 1;
    while (free < backup_count && platform::exists(folder_ / backup_name(free))) ++free;
    if (free == backup_count) TRY(unless_missing(platform::remove_file(folder_ / backup_name(free))));
    for (std::uint64_t number = free; number > 1; --number)
        TRY(unless_missing(platform::rename_replacing(folder_ / backup_name(number - 1), folder_ / backup_name(number),
                                                      platform::IfHeld::fail)));
    return platform::rename_replacing(newest, folder_ / backup_name(1), platform::IfHeld::fail);
}

}  // namespace reelkeeper
