#pragma once

#include <span>
#include <string>

#include "fault/error.h"

namespace reelwatch::app {

struct commandLine {
    std::string configDir{};  ///< Empty for the default.
    bool preview = false;
    bool help = false;

    bool operator==(const commandLine&) const = default;
};

/// A flag has one dash or two, and its value after a blank or an equals sign. The first other word ends the flags.
[[nodiscard]] fault::Result<commandLine> parseCommandLine(std::span<const std::string> arguments);

inline constexpr char usage[] =
    "Usage of reelwatch:\n"
    "  -config-dir string\n"
    "        override the configuration directory\n"
    "  -preview\n"
    "        show the design with sample data; no monitoring or recording\n";

}  // namespace reelwatch::app
