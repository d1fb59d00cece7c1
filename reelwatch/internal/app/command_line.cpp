/*
 * Reads the program's flags from left to right into a commandLine, stopping at the first word that
 * is not a flag. An unknown flag, a missing value or a bad boolean fails the whole parse, while
 * help returns at once and discards what was read before it.
 */
#include "app/command_line.h"

#include <optional>

#include "platform/text.h"

namespace reelwatch::app {
namespace {

fault::Result<bool> parseSwitch(const std::string& value) {
    const std::string word = platform::ascii_lower(value);
    if (word == "1" || word == "t" || word == "true") return true;
    if (word == "0" || word == "f" || word == "false") return false;
    return fault::Fail("invalid boolean value \"" + value + "\"");
}

}  // namespace

fault::Result<commandLine> parseCommandLine(std::span<const std::string> arguments) {
    commandLine parsed;
    for (auto word = arguments.begin(); word != arguments.end(); ++word) {
        if (!word->starts_with('-') || *word == "-" || *word == "--") break;
        const std::string flag = word->substr(word->starts_with("--") ? 2 : 1);
        const std::string name = flag.substr(0, flag.find('='));
        // Only the first equals sign splits: "--config-dir=a=b" gives the value "a=b".
        const auto value = name == flag ? std::nullopt : std::optional(flag.substr(name.size() + 1));

        if (name == "h" || name == "help") return commandLine{.help = true};
        if (name == "preview") {
            // The value must be attached: "-preview false" turns the preview on, and "false" ends
            // the flags.
            TRY_ASSIGN(parsed.preview, parseSwitch(value.value_or("true")));
        } else if (name == "config-dir") {
            // Steps to the next word only if no value was attached; that word is taken even if it
            // starts with a dash.
            if (!value && ++word == arguments.end()) return fault::Fail("flag needs an argument: -" + name);
            parsed.configDir = value.value_or(*word);
        } else {
            return fault::Fail("flag provided but not defined: -" + name);
        }
    }
    return parsed;
}

}  // namespace reelwatch::app
