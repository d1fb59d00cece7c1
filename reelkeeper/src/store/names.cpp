/*
 * Turns rooms, times and free text into names that a file system accepts, and judges whether a
 * given folder name would pass. Text goes through `replace_unsafe_chars` and then the trimming in
 * `sanitize_name_part`; `name_after` joins anchor, room id and ending within a length budget and
 * steers clear of device names. The time formats at the end stand apart from this, except that a
 * file stem contains the local stamp.
 */
#include "store/names.h"

#include <fmt/core.h>

#include <algorithm>

#include "platform/path.h"
#include "platform/text.h"

namespace reelkeeper {
namespace {

constexpr std::size_t longest_folder_name = 255;
constexpr std::size_t name_budget = 240;  // Leaves room for a part's number and the extension.
constexpr std::size_t longest_name_part = 80;

bool is_unsafe(const platform::Character& character) {
    return !character.valid || platform::is_control(character.value) ||
           std::u32string_view(U"<>:\"/\\|?*").contains(character.value);
}

// A character above U+FFFF takes a surrogate pair, so an emoji counts as 2 where 播 counts as 1.
std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    while (!text.empty()) {
        const auto character = platform::first_character(text);
        units += character.value > 0xFFFF ? 2 : 1;
        text.remove_prefix(character.size);
    }
    return units;
}

/// Windows limits a name in UTF-16 units, other systems in bytes.
std::size_t name_length(std::string_view text) {
    return platform::native_path_style == platform::PathStyle::windows ? utf16_length(text) : text.size();
}

/// The classic devices, and the rarer ones that newer versions of Windows also reserve.
bool is_reserved_device_name(std::string_view name) {
    constexpr auto rarer = word_table("CONIN$", "CONOUT$", "COM¹", "COM²", "COM³", "LPT¹", "LPT²", "LPT³");
    // The extension and the case do not matter: "conin$ .txt" is cut at its first dot, trimmed and
    // raised to "CONIN$".
    const std::string stem = platform::ascii_upper(platform::trim(name.substr(0, name.find('.')), " "));
    return platform::is_device_name(name) || std::ranges::find(rarer, stem) != rarer.end();
}

/// A nickname such as "NUL.x" would make everything named after it a device.
std::string avoid_device(std::string name) {
    return is_reserved_device_name(name) ? "_" + name : name;
}

/// As much of the anchor's name as fits, the room's id and `ending`.
std::string name_after(const LiveRoom& room, std::string_view ending) {
    const std::string tail = fmt::format("_{}{}", sanitize_name_part(room.room_id), ending);
    std::string anchor = sanitize_name_part(room.anchor_name);
    // The id and the ending stay whole and the anchor gives way, if need be down to nothing. Where
    // bytes count, 80 three-byte characters fill all 240, so a tail of 25 bytes costs the anchor
    // at least 25.
    while (!anchor.empty() && name_length(anchor + tail) > name_budget)
        anchor.resize(platform::first_bytes(anchor, anchor.size() - 1).size());
    // The underscore comes after the fitting, so a name that filled the budget grows to 241, still
    // under 255.
    return avoid_device(anchor + tail);
}

}  // namespace

std::string replace_unsafe_chars(std::string_view text, std::size_t limit) {
    std::string safe;
    // `limit` counts characters, not bytes.
    for (; limit > 0 && !text.empty(); --limit) {
        const auto character = platform::first_character(text);
        safe += is_unsafe(character) ? "_" : text.substr(0, character.size);
        text.remove_prefix(character.size);
    }
    return safe;
}

std::string sanitize_name_part(std::string_view text) {
    const std::string safe = replace_unsafe_chars(text, longest_name_part);
    // Trimming has to follow the cut, which can itself leave a space or a dot at the end. A text
    // such as " . " trims to nothing and takes the fallback.
    const std::string_view trimmed = platform::trim(safe, " .");
    return std::string(trimmed.empty() ? "主播" : trimmed);
}

std::string recording_file_stem(const LiveRoom& room, platform::Time start, Id task_id) {
    // The stamp is exact to the second; the task's id tells apart two recordings of a room that
    // start within one.
    return name_after(room, fmt::format("_{}_{}", format_file_stamp(start), task_id));
}

std::string room_folder_name(const LiveRoom& room) {
    return name_after(room, "");
}

bool is_folder_name(std::string_view name) {
    // "." and ".." fail by their last dot. A text has no more characters than bytes, so
    // `name.size()` cuts nothing off, and a difference means that a character was replaced.
    return !name.empty() && !name.ends_with(' ') && !name.ends_with('.') && utf16_length(name) <= longest_folder_name &&
           replace_unsafe_chars(name, name.size()) == name && !is_reserved_device_name(name);
}

std::string format_file_stamp(platform::Time time) {
    return platform::format_time(platform::to_local(time), "%Y%m%d_%H%M%S");
}

std::string format_utc_time(platform::Time time) {
    return platform::format_time(platform::to_utc(time), "%Y-%m-%d %H:%M:%S");
}

std::string format_log_time(platform::Time time) {
    using Form = platform::Rfc3339;
    return platform::format_rfc3339(time, {.zone = Form::Zone::local, .zero = Form::Zero::digits});
}

}  // namespace reelkeeper
