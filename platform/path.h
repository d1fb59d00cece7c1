#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace platform {

/// The two ways of writing a path. Code uses the native one; tests try both on every system.
enum class PathStyle { posix, windows };

#ifdef _WIN32
inline constexpr PathStyle native_path_style = PathStyle::windows;
#else
inline constexpr PathStyle native_path_style = PathStyle::posix;
#endif

/// A file's name as UTF-8 text. Nothing here touches the disk.
///
/// This stands in for `std::filesystem::path`, which under MinGW neither decodes UTF-8 nor keeps `\\server\share` and
/// `\\?\` paths whole.
template <PathStyle style>
class BasicPath {
public:
    static constexpr char separator = style == PathStyle::windows ? '\\' : '/';

    BasicPath() = default;
    BasicPath(std::string text) : text_(std::move(text)) {}
    BasicPath(std::string_view text) : text_(text) {}
    BasicPath(const char* text) : text_(text) {}

    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] bool empty() const { return text_.empty(); }
    [[nodiscard]] bool is_absolute() const;

    /// Everything before the last name: empty for a bare name, the root itself for a root.
    [[nodiscard]] BasicPath parent() const;
    /// The last name, ignoring separators after it; empty for a root.
    [[nodiscard]] std::string name() const;
    /// The last name up to its last dot. A leading dot does not count.
    [[nodiscard]] std::string stem() const;
    /// The rest of the last name, dot included.
    [[nodiscard]] std::string extension() const;
    /// The same path with `extension` (dot included) in place of its own.
    [[nodiscard]] BasicPath with_extension(std::string_view extension) const;

    /// Native separators, none repeated or trailing, "." dropped and ".." resolved by text.
    [[nodiscard]] BasicPath normal() const;
    /// Without Windows' `\\?\` prefix, for people and for programs that cannot read it.
    [[nodiscard]] BasicPath plain() const;

    /// Joins with one separator. An empty side adds nothing, and `child` never replaces this path.
    [[nodiscard]] BasicPath operator/(std::string_view child) const;

    /// Compares the texts; `same_file` tells whether two paths lead to one file.
    auto operator<=>(const BasicPath&) const = default;

private:
    std::string text_;
};

using Path = BasicPath<native_path_style>;

/// Whether Windows reads `name` as a device (NUL, com1.txt, ...), whatever folder it is in.
[[nodiscard]] bool is_device_name(std::string_view name);

}  // namespace platform
