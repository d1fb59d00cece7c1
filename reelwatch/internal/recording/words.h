/*
 * Small helpers that append one argument list to another and test a text for any of several
 * substrings.
 */
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Building FFmpeg's command lines and reading its messages.

namespace reelwatch::recording {

using arguments = std::vector<std::string>;

inline void add(arguments& line, const arguments& more) {
    line.insert(line.end(), more.begin(), more.end());
}

// An empty `parts` gives false, and an empty part matches any text.
[[nodiscard]] inline bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    return std::ranges::any_of(parts, [&](std::string_view part) { return text.contains(part); });
}

}  // namespace reelwatch::recording
