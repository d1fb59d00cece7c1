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
    if (state.sweep_pending) TRY(sweep(state.limits.backup_count));
    state.sweep_pending = false;

    const Path current = folder_ / fmt::format("{}.log", stem_);
    const auto status = platform::status(current);
    TRY(unless_missing(status));
    const auto size = static_cast<std::uint64_t>(status ? status->size : 0);
    if (size > 0 && size + line.size() > state.limits.max_size_mib * mebibyte)
        TRY(rotate(current, state.limits.backup_count));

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

platform::Result<void> RollingLog::rotate(const Path& current, std::uint64_t backup_count) const {
    // A viewer may block this rename for hours. It comes first, so that the writes that fail on it cost no backup.
    TRY(unless_missing(platform::rename_replacing(current, folder_ / backup_name(0), platform::IfHeld::fail)));
    TRY(unless_missing(platform::remove_file(folder_ / backup_name(backup_count))));
    for (std::uint64_t number = backup_count; number > 0; --number)
        TRY(unless_missing(
            platform::rename_replacing(folder_ / backup_name(number - 1), folder_ / backup_name(number))));
    return {};
}

}  // namespace reelkeeper
