#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char32_t replacement_character = U'\uFFFD';

struct Character {
    char32_t value;    ///< U+FFFD if the bytes are not valid.
    std::size_t size;  ///< The bytes that it takes, at least 1.
    bool valid;
};

/// The first character of `text`, which must not be empty.
[[nodiscard]] Character first_character(std::string_view text);
void append_character(std::string& text, char32_t character);
/// A byte sequence that is not valid counts as one character.
[[nodiscard]] std::size_t count_characters(std::string_view text);

[[nodiscard]] bool is_utf8(std::string_view text);
/// `bytes` with U+FFFD in place of every sequence that is not valid.
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

/// The longest start of `text` that has at most `size` bytes and splits no character.
[[nodiscard]] std::string_view first_bytes(std::string_view text, std::size_t size);
/// The longest such end.
[[nodiscard]] std::string_view last_bytes(std::string_view text, std::size_t size);
[[nodiscard]] std::string_view first_characters(std::string_view text, std::size_t count);

/// Unicode's White_Space property.
[[nodiscard]] bool is_white_space(char32_t character);
/// U+0000 to U+001F and U+007F to U+009F.
[[nodiscard]] bool is_control(char32_t character);

/// Without Unicode white space at both ends, the start or the end.
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);
/// Without any of these ASCII characters at both ends.
[[nodiscard]] std::string_view trim(std::string_view text, std::string_view characters);

[[nodiscard]] constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] std::string ascii_lower(std::string_view text);
[[nodiscard]] std::string ascii_upper(std::string_view text);
[[nodiscard]] bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

/// The pieces between separators, empty ones included: always at least one.
[[nodiscard]] std::vector<std::string_view> split(std::string_view text, char separator);
[[nodiscard]] std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// The number that the whole of `text` spells, if it fits. No blanks and no "+".
template <class Integer>
[[nodiscard]] std::optional<Integer> parse_integer(std::string_view text, int base = 10) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// Two lower-case digits for each byte.
[[nodiscard]] std::string to_hex(std::string_view bytes);
[[nodiscard]] std::string to_base64(std::string_view bytes);
[[nodiscard]] std::optional<std::string> from_base64(std::string_view text);

}  // namespace platform
