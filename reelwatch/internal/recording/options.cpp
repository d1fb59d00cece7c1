/*
 * Turns a line of FFmpeg options into an argument list made up of listed options and their values.
 * OutputArgs has splitWords undo the quoting, then walks the words: a switch stands alone, while
 * an option with a value consumes the next word, which checkValue tests and may rewrite in place.
 * A word that fits neither list fails the whole line.
 */
#include "recording/options.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/text.h"
#include "recording/words.h"

namespace reelwatch::recording {
namespace {

using namespace std::string_view_literals;
using fault::Fail;

constexpr std::string_view switches[] = {"-an", "-vn", "-sn", "-dn", "-shortest", "-bitexact"};

// Matching is by exact spelling, so a variant such as -c:v:0 is refused unless it is added here.
constexpr std::string_view optionsWithValue[] = {
    "-c",        "-codec",        "-c:v",           "-c:a",           "-c:s",     "-codec:v", "-codec:a",
    "-map",      "-map_metadata", "-map_chapters",  "-b:v",           "-b:a",     "-crf",     "-preset",
    "-tune",     "-movflags",     "-fflags",        "-flvflags",      "-vf",      "-af",      "-r",
    "-s",        "-pix_fmt",      "-profile:v",     "-level:v",       "-maxrate", "-bufsize", "-ar",
    "-ac",       "-metadata",     "-disposition:v", "-disposition:a", "-bsf:v",   "-bsf:a",   "-f",
    "-fps_mode", "-tag:v",        "-tag:a",         "-flush_packets",
};

fault::Result<std::vector<std::string>> splitWords(std::string_view text) {
    std::vector<std::string> words;
    bool inWord = false;
    bool escaped = false;
    char32_t quote = 0;
    while (!text.empty()) {
        const platform::Character character = platform::first_character(text);
        const char32_t c = character.value;
        text.remove_prefix(character.size);

        if (!escaped && !quote && platform::is_white_space(c)) {
            inWord = false;
            continue;
        }
        // A quote also starts a word, so a pair of quotes with nothing between them yields an
        // empty word rather than none.
        if (!std::exchange(inWord, true)) words.emplace_back();
        if (std::exchange(escaped, false)) {
            // Within double quotes too, a backslash makes any next character literal; within
            // single quotes it is itself literal.
            platform::append_character(words.back(), c);
        } else if (c == '\\' && quote != '\'') {
            escaped = true;
        } else if (quote ? c == quote : c == '\'' || c == '"') {
            // The other kind of quote is plain text inside a quote: "it's" in double quotes keeps
            // its apostrophe.
            quote = quote ? 0 : c;
        } else {
            platform::append_character(words.back(), c);
        }
    }
    if (quote || escaped) return Fail("FFmpeg output options contain an unfinished quote or escape");
    return words;
}

fault::Result<void> checkValue(std::string_view option, std::string& value) {
    if (containsAny(value, {"\r", "\n", "\0"sv, "{input}", "{output}"})) {
        return Fail("enter output options only, without paths or placeholders");
    }
    if (option == "-f") {
        if (value != "mp4" && value != "mpegts" && value != "matroska") return Fail("processed copies use MP4");
        // `value` refers to the word in the caller's list, so an accepted "matroska" reaches
        // FFmpeg as "mp4".
        value = "mp4";
    }
    // Lower case serves the comparison only; the filter text itself is passed on unchanged.
    // "movie=" also catches "amovie=".
    if ((option == "-vf" || option == "-af") &&
        containsAny(platform::ascii_lower(value), {"movie=", "filename=", "sendcmd", "file="})) {
        return Fail("filters cannot read external files");
    }
    return {};
}

}  // namespace

fault::Result<std::vector<std::string>> OutputArgs(std::string_view text) {
    TRY_ASSIGN(std::vector<std::string> words, splitWords(text));
    for (auto word = words.begin(); word != words.end(); ++word) {
        const std::string& option = *word;
        if (std::ranges::count(switches, option) > 0) continue;
        if (std::ranges::count(optionsWithValue, option) == 0) {
            return Fail(option + " is not a supported output option; input and output paths are managed by the app");
        }
        // The next word is taken as the value even if it looks like an option: in "-metadata -an",
        // -an is not read as a switch.
        if (++word == words.end() || word->empty()) return Fail(option + " needs a value");
        TRY(checkValue(option, *word));
    }
    return words;
}

}  // namespace reelwatch::recording
