/*
 * Builds the paths of raw recordings from the streamer, the start time and the settings.
 * recordingPath passes the streamer's ID and display name through safeName before they enter a
 * path, and clipPath derives later clips by replacing the ending that recordingPath gave the
 * first.
 */
#include "recording/names.h"

#include <fmt/format.h>

#include "platform/text.h"

namespace reelwatch::recording {
namespace {

constexpr std::size_t longestName = 90;
constexpr std::string_view firstClipEnding = "_part001.flv";

bool isReserved(char32_t character) {
    return platform::is_control(character) || std::u32string_view(U"<>:\"/\\|?*").contains(character);
}

}  // namespace

std::string safeName(std::string_view text) {
    std::string built;
    // The length is tested in bytes before each whole character is added, so no character is cut
    // and the result may slightly exceed 90.
    while (!text.empty() && built.size() < longestName) {
        const platform::Character character = platform::first_character(text);
        platform::append_character(built, isReserved(character.value) ? U'_' : character.value);
        text.remove_prefix(character.size);
    }
    // Trimming follows the cut, which may itself leave a space or dot at the end. A text of dots
    // alone becomes "stream".
    const std::string name(platform::trim(built, " ."));
    if (name.empty()) return "stream";
    return platform::is_device_name(name) ? "_" + name : name;
}

platform::Path recordingPath(platform::Time start, std::string_view suffix, const state::Streamer& streamer,
                             const state::Config& config) {
    const std::string id = safeName(streamer.ID.starts_with('@') ? streamer.ID : "@" + streamer.ID);
    const std::string stem =
        fmt::format("{}_{}_{}", id, platform::format_time(platform::to_local(start), "%Y-%m-%d_%H-%M-%S"), suffix);

    platform::Path folder = config.RecordingPath;
    if (config.FolderPerStreamer) folder = folder / (id + "_" + safeName(streamer.DisplayName()));
    if (config.SplitEnabled() && config.FolderPerSplitRecording) folder = folder / stem;
    return (folder / (stem + std::string(config.SplitEnabled() ? firstClipEnding : ".flv"))).normal();
}

platform::Path clipPath(const platform::Path& first, int number) {
    std::string_view base = first.text();
    // "a_part001.flv" with number 2 gives "a_part002.flv".
    if (base.ends_with(firstClipEnding)) base.remove_suffix(firstClipEnding.size());
    return fmt::format("{}_part{:03}.flv", base, number);
}

}  // namespace reelwatch::recording
