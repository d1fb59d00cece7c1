/*
 * Names the parts of a segmented recording and follows the CSV list of finished ones while it
 * still grows. Bytes pass from the file into the cursor's `pending`; complete lines are cut from
 * there and parsed into entries, and an unfinished tail waits for the next call. File names are
 * made and recognised by the same plan, so a line that names another recording's file is an error.
 */
#include "store/manifest.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "store/names.h"

namespace reelkeeper {
namespace {

using platform::Path;

// The most that one call reads, in bytes; what lies beyond waits for later calls.
constexpr std::int64_t largest_increment = 1024 * 1024;

/// Nothing if a quote stays open.
std::optional<std::vector<std::string>> split_fields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        // Inside quotes, a doubled quote stands for one: this adds the first and steps over the
        // second. The line "a,""b""",0,1 gives the fields a,"b" and 0 and 1.
        if (quoted && line.substr(at, 2) == "\"\"")
            fields.back() += line[at++];
        else if (line[at] == '"')
            quoted = !quoted;
        else if (line[at] == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += line[at];
    }
    if (quoted) return std::nullopt;
    return fields;
}

// `from_chars` takes no leading plus, so it is removed first. The number must fill the whole text:
// "1.5s" and an empty field give nothing. It does accept "inf" and "nan", which is why
// `parse_manifest_line` tests for finite values.
std::optional<double> parse_seconds(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The offset moves by the bytes really read, and only after they are in `pending`, so a failed
// read can be repeated. With offset 100 and size 160, 60 bytes are read.
Result<void> read_new_bytes(ManifestCursor& cursor, const Path& path) {
    auto file = platform::File::open(path);
    if (!file && file.error().kind == platform::ErrorKind::not_found) return {};
    if (!file) return fail("读取分段清单失败: {}", file.error().message);

    TRY_ASSIGN(const auto status, plainly(file->status()));
    if (status.size <= cursor.offset) return {};
    std::string bytes(static_cast<std::size_t>(std::min(status.size - cursor.offset, largest_increment)), '\0');
    TRY(plainly(file->seek(cursor.offset)));
    TRY_ASSIGN(const std::size_t count, plainly(platform::read_full(*file, bytes)));
    cursor.pending.append(bytes, 0, count);
    cursor.offset += static_cast<std::int64_t>(count);
    return {};
}

}  // namespace

// FFmpeg expands the pattern, so a percent sign in the path must be doubled there: "50%" becomes
// "50%%_part%03d.flv". The prefix keeps the plain form, from which `segment_path` builds real
// names.
SegmentOutput make_segment_output(const Path& folder, std::string_view stem, std::uint64_t duration_secs) {
    const std::string prefix = (folder / stem).text();
    return {.file_prefix = prefix,
            .output_pattern = platform::replace_all(prefix, "%", "%%") + "_part%03d.flv",
            .manifest_path = (folder / ".recording-meta" / stem).text() + ".csv",
            .duration_secs = duration_secs};
}

Path segment_path(const SegmentOutput& plan, std::uint32_t index) {
    return fmt::format("{}_part{:03}.flv", plan.file_prefix, index);
}

// Expects a bare file name, without folders. "show_part012.mp4" gives 12 for the stem "show";
// "show_part12.flv" has too few digits, and number 0 is refused, so parts count from 1. Both
// suffixes are four characters long, hence the fixed cut.
std::optional<std::uint32_t> segment_index_from_name(const SegmentOutput& plan, std::string_view name) {
    const std::string stem = Path(plan.file_prefix).name();
    const std::string start = stem + "_part";
    if (stem.empty() || !name.starts_with(start)) return std::nullopt;
    name.remove_prefix(start.size());
    if (!name.ends_with(".flv") && !name.ends_with(".mp4")) return std::nullopt;
    name.remove_suffix(4);
    const auto index = platform::parse_integer<std::uint32_t>(name);
    return name.size() >= 3 && index != 0U ? index : std::nullopt;
}

// A line is the file name, the start and the end. A part may have no length, but it must not end
// before it starts.
Result<ManifestEntry> parse_manifest_line(std::string_view line, const SegmentOutput& plan) {
    while (line.ends_with('\r')) line.remove_suffix(1);
    const auto fields = split_fields(line);
    if (!fields || fields->size() != 3) return fail("分段清单格式无效");

    const auto index = segment_index_from_name(plan, (*fields)[0]);
    const auto start = parse_seconds((*fields)[1]);
    const auto end = parse_seconds((*fields)[2]);
    if (!index) return fail("分段清单包含不属于本场的文件");
    if (!start) return fail("分段开始时间无效");
    if (!end) return fail("分段结束时间无效");
    if (!std::isfinite(*start) || !std::isfinite(*end) || *start > *end) return fail("分段时间无效");
    return ManifestEntry{*start, *end, *index};
}

Result<Manifest> read_manifest_increment(ManifestCursor& cursor, const SegmentOutput& plan) {
    TRY(read_new_bytes(cursor, plan.manifest_path));
    // For "a\nb\nc" this takes the first four characters and leaves "c" pending. Without a line
    // break `rfind` gives npos, and npos + 1 wraps to 0, so nothing is taken.
    const std::string lines = cursor.pending.substr(0, cursor.pending.rfind('\n') + 1);
    cursor.pending.erase(0, lines.size());
    // Checked on complete lines only, as a read may end in the middle of a character.
    if (!platform::is_utf8(lines)) return fail("分段清单编码无效: {}", "invalid UTF-8 sequence");

    Manifest entries;
    for (const std::string_view line : platform::split(lines, '\n')) {
        if (line.empty() || line == "\r") continue;
        TRY_ASSIGN(entries.emplace_back(), parse_manifest_line(line, plan));
    }
    return entries;
}

// A new cursor starts at the beginning of the file. A long list takes several rounds, and a round
// without entries ends the loop. A last line without its line break is not returned.
Result<Manifest> read_manifest_rows(const SegmentOutput& plan) {
    Manifest entries;
    for (ManifestCursor cursor;;) {
        TRY_ASSIGN(const Manifest more, read_manifest_increment(cursor, plan));
        if (more.empty()) return entries;
        entries.insert(entries.end(), more.begin(), more.end());
    }
}

// The pointer goes into `manifest` and dies when that is changed or destroyed.
const ManifestEntry* find_entry(const Manifest& manifest, std::uint32_t index) {
    const auto found = std::ranges::find(manifest, index, &ManifestEntry::segment_index);
    return found == manifest.end() ? nullptr : &*found;
}

std::string segment_time_at_offset(std::string_view base, double seconds) {
    using Seconds = std::chrono::duration<double>;
    // Database times such as "2024-05-01 12:00:00" are UTC without saying so; the T and Z make
    // them RFC 3339.
    const platform::Time start =
        platform::parse_rfc3339(platform::replace_all(base, " ", "T") + "Z").value_or(platform::Clock::system().wall());
    // Compared as doubles before the cast, since converting a double that is out of range to an
    // integer is undefined. A NaN fails both comparisons, so the result is the start itself.
    const bool fits = seconds > Seconds(platform::earliest_time - start).count() &&
                      seconds < Seconds(platform::latest_time - start).count();
    return format_utc_time(fits ? start + std::chrono::duration_cast<std::chrono::milliseconds>(Seconds(seconds))
                                : start);
}

}  // namespace reelkeeper
