/*
 * Takes paths apart and joins them as plain text, without asking the file system, in POSIX or
 * Windows style on either platform. Everything rests on `root_size`, which finds the part that
 * must stay whole; `last_name` finds the final name behind it, and the methods cut or rebuild the
 * text around these offsets.
 */
#include "platform/path.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

constexpr std::string_view extended_prefix = R"(\\?\)";
constexpr std::string_view extended_share_prefix = R"(\\?\UNC\)";

// On POSIX a backslash is an ordinary character of a name.
template <PathStyle style>
constexpr std::string_view separators = style == PathStyle::windows ? "\\/" : "/";

template <PathStyle style>
bool is_separator(char c) {
    return separators<style>.contains(c);
}

bool has_drive(std::string_view text) {
    return text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':';
}

/// The offset just past `count` names and the separator after each, from `at` on.
std::size_t skip_names(std::string_view text, std::size_t at, int count) {
    for (; count > 0; --count) {
        at = text.find_first_of(separators<PathStyle::windows>, at);
        // With too few names, as in `\\server`, the whole text counts as root.
        if (at == std::string_view::npos) return text.size();
        ++at;
    }
    return at;
}

/// The length of the part that ".." cannot climb out of: "/", "C:\", "C:", "\\server\share\", "\\?\C:\".
template <PathStyle style>
std::size_t root_size(std::string_view text) {
    const auto separator_at = [&](std::size_t at) { return at < text.size() && is_separator<style>(text[at]); };
    if constexpr (style == PathStyle::windows) {
        // Must come before the general rule below, which would end the root of
        // `\\?\UNC\server\share\` right after `UNC\`.
        if (text.starts_with(extended_share_prefix)) return skip_names(text, extended_share_prefix.size(), 2);
        // Serves two forms: `\\server\share\` with its two names, and `\\?\C:\`, where "?" and
        // "C:" are taken as the names, giving a root of 7.
        if (separator_at(0) && separator_at(1)) return skip_names(text, 2, 2);
        if (has_drive(text)) return separator_at(2) ? 3 : 2;
    }
    return separator_at(0) ? 1 : 0;
}

/// The length of `text` up to `end`, less the separators there, but never less than its root.
template <PathStyle style>
std::size_t before_separators(std::string_view text, std::size_t end) {
    // Stopping at the root keeps "/" from becoming empty and `C:\` from becoming `C:`, which means
    // something else.
    const std::size_t root = root_size<style>(text);
    while (end > root && is_separator<style>(text[end - 1])) --end;
    return end;
}

struct Range {
    std::size_t begin;
    std::size_t end;
};

template <PathStyle style>
Range last_name(std::string_view text) {
    // "/a/b/" gives the range 3 to 4, the "b" without its trailing separator. A bare root gives an
    // empty range at its end.
    const std::size_t root = root_size<style>(text);
    const std::size_t end = before_separators<style>(text, text.size());
    std::size_t begin = end;
    while (begin > root && !is_separator<style>(text[begin - 1])) --begin;
    return {begin, end};
}

std::size_t stem_size(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts, so "a.tar.gz" splits into "a.tar" and ".gz". A leading dot starts
    // no extension: ".profile" is all stem.
    return dot == std::string_view::npos || dot == 0 || name == ".." ? name.size() : dot;
}

}  // namespace

template <PathStyle style>
bool BasicPath<style>::is_absolute() const {
    // On Windows "\a" depends on the current drive, and "C:a" on that drive's working folder.
    return root_size<style>(text_) >= (style == PathStyle::windows ? 3 : 1);
}

template <PathStyle style>
BasicPath<style> BasicPath<style>::parent() const {
    // "/a/b" gives "/a", and "/" gives itself, so a loop that climbs must stop when the path no
    // longer changes. A lone "a" gives the empty path.
    return text_.substr(0, before_separators<style>(text_, last_name<style>(text_).begin));
}

template <PathStyle style>
std::string BasicPath<style>::name() const {
    const auto [begin, end] = last_name<style>(text_);
    return text_.substr(begin, end - begin);
}

template <PathStyle style>
std::string BasicPath<style>::stem() const {
    const std::string whole = name();
    return whole.substr(0, stem_size(whole));
}

template <PathStyle style>
std::string BasicPath<style>::extension() const {
    const std::string whole = name();
    return whole.substr(stem_size(whole));
}

template <PathStyle style>
BasicPath<style> BasicPath<style>::with_extension(std::string_view extension) const {
    // The new extension must bring its own dot; an empty one removes the old. Separators after the
    // name are dropped.
    return text_.substr(0, last_name<style>(text_).begin) + stem() + std::string(extension);
}

template <PathStyle style>
BasicPath<style> BasicPath<style>::normal() const {
    if (text_.empty()) return {};
    std::string text = text_;
    std::ranges::replace_if(text, is_separator<style>, separator);
    const std::size_t root = root_size<style>(text);
    // False for `C:`, whose names depend on that drive's working folder, so a leading ".." must be
    // kept there. Behind "/" or `C:\` it has nowhere to climb and is dropped.
    const bool anchored = root > 0 && text[root - 1] == separator;

    std::vector<std::string_view> names;
    for (const std::string_view name : split(std::string_view(text).substr(root), separator)) {
        if (name.empty() || name == ".") continue;
        // "a/../../b" becomes "../b": the first ".." removes "a", the second finds nothing to
        // remove and stays.
        if (name == ".." && !names.empty() && names.back() != "..") {
            names.pop_back();
        } else if (name != ".." || !anchored) {
            names.push_back(name);
        }
    }

    std::string result = text.substr(0, root);
    for (const std::string_view name : names) {
        // The first name follows the root directly. A separator after `C:` would turn the relative
        // `C:a` into the absolute `C:\a`.
        if (result.size() > root) result += separator;
        result += name;
    }
    // "a/.." comes to nothing and is written as ".", whereas an empty path stayed empty above.
    return result.empty() ? "." : result;
}

template <PathStyle style>
BasicPath<style> BasicPath<style>::plain() const {
    if constexpr (style == PathStyle::windows) {
        if (text_.starts_with(extended_share_prefix)) return R"(\\)" + text_.substr(extended_share_prefix.size());
        // Only a drive path still means the same without the prefix; other `\\?\` forms, such as
        // volume names, are left as they are.
        if (text_.starts_with(extended_prefix) && has_drive(std::string_view(text_).substr(extended_prefix.size()))) {
            return text_.substr(extended_prefix.size());
        }
    }
    return *this;
}

template <PathStyle style>
BasicPath<style> BasicPath<style>::operator/(std::string_view child) const {
    // Only here can the result start with the child's own root. Otherwise its leading separators
    // are removed, so "/a" joined with "/b" gives "/a/b".
    if (text_.empty()) return child;
    while (!child.empty() && is_separator<style>(child.front())) child.remove_prefix(1);
    std::string result = text_;
    if (!child.empty() && !is_separator<style>(result.back())) result += separator;
    // Behind `\\?\` Windows takes a slash for a letter.
    for (const char c : child) result += is_separator<style>(c) ? separator : c;
    return result;
}

// The member templates are defined in this source file alone, so both styles must be instantiated
// here for other files to link.
template class BasicPath<PathStyle::posix>;
template class BasicPath<PathStyle::windows>;

// Windows reserves these names in any letter case and with any extension, so "nul.txt" counts.
// "COM1" to "COM9" match, but "COM0" and "COM10" do not.
bool is_device_name(std::string_view name) {
    const std::string stem = ascii_upper(trim(name.substr(0, name.find('.')), " "));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace platform
