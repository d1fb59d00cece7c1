#include "platform/text.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

constexpr std::string_view base64_digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned byte_of(char c) {
    return static_cast<unsigned char>(c);
}

bool is_continuation(char c) {
    return (byte_of(c) & 0xC0) == 0x80;
}

/// Where the character that holds the byte at `at` begins.
std::size_t character_start(std::string_view text, std::size_t at) {
    std::size_t start = at;
    while (start > 0 && at - start < 3 && is_continuation(text[start])) --start;
    return start + first_character(text.substr(start)).size > at ? start : at;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace

Character first_character(std::string_view text) {
    const unsigned lead = byte_of(text.front());
    if (lead < 0x80) return {lead, 1, true};
    if (lead < 0xC2 || lead > 0xF4) return {replacement_character, 1, false};

    // The bounds on the second byte rule out overlong forms, surrogates and what lies beyond U+10FFFF.
    unsigned least = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned most = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = lead & (0x7Fu >> size);
    for (std::size_t at = 1; at < size; ++at, least = 0x80, most = 0xBF) {
        if (at == text.size() || byte_of(text[at]) < least || byte_of(text[at]) > most) {
            return {replacement_character, at, false};
        }
        value = value << 6 | (byte_of(text[at]) & 0x3F);
    }
    return {value, size, true};
}

void append_character(std::string& text, char32_t character) {
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) character = replacement_character;
    const int following = character < 0x80 ? 0 : character < 0x800 ? 1 : character < 0x10000 ? 2 : 3;
    constexpr unsigned lead_marks[] = {0x00, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(lead_marks[following] | character >> (6 * following));
    for (int left = following - 1; left >= 0; --left)
        text += static_cast<char>(0x80 | (character >> (6 * left) & 0x3F));
}

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (; !text.empty(); ++count) text.remove_prefix(first_character(text).size);
    return count;
}

bool is_utf8(std::string_view text) {
    while (!text.empty()) {
        const Character character = first_character(text);
        if (!character.valid) return false;
        text.remove_prefix(character.size);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const Character character = first_character(bytes);
        append_character(text, character.value);
        bytes.remove_prefix(character.size);
    }
    return text;
}

std::string_view first_bytes(std::string_view text, std::size_t size) {
    return size >= text.size() ? text : text.substr(0, character_start(text, size));
}

std::string_view last_bytes(std::string_view text, std::size_t size) {
    if (size >= text.size()) return text;
    if (size == 0) return {};
    const std::size_t cut = text.size() - size;
    const std::size_t start = character_start(text, cut);
    return text.substr(start == cut ? cut : start + first_character(text.substr(start)).size);
}

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t size = 0;
    for (; count > 0 && size < text.size(); --count) size += first_character(text.substr(size)).size;
    return text.substr(0, size);
}

bool is_white_space(char32_t c) {
    constexpr std::u32string_view singles = U" \u0085\u00A0\u1680\u2028\u2029\u202F\u205F\u3000";
    return (c >= U'\t' && c <= U'\r') || (c >= 0x2000 && c <= 0x200A) || singles.contains(c);
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::string_view trim_start(std::string_view text) {
    while (!text.empty()) {
        const Character character = first_character(text);
        if (!is_white_space(character.value)) break;
        text.remove_prefix(character.size);
    }
    return text;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty()) {
        const std::size_t start = character_start(text, text.size() - 1);
        if (!is_white_space(first_character(text.substr(start)).value)) break;
        text = text.substr(0, start);
    }
    return text;
}

std::string_view trim(std::string_view text, std::string_view characters) {
    const std::size_t begin = text.find_first_not_of(characters);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(characters) + 1 - begin);
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), lower);
    return result;
}

std::string ascii_upper(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), upper);
    return result;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, lower, lower);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t at; (at = text.find(separator)) != std::string_view::npos; text.remove_prefix(at + 1)) {
        pieces.push_back(text.substr(0, at));
    }
    pieces.push_back(text);
    return pieces;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    for (std::size_t at; !from.empty() && (at = text.find(from)) != std::string_view::npos;) {
        result.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return result.append(text);
}

std::string to_hex(std::string_view bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) text.append({digits[byte_of(c) >> 4], digits[byte_of(c) & 15]});
    return text;
}

std::string to_base64(std::string_view bytes) {
    std::string text;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : bytes) {
        bits = bits << 8 | byte_of(c);
        for (held += 8; held >= 6; held -= 6) text += base64_digits[bits >> (held - 6) & 63];
    }
    if (held > 0) text += base64_digits[bits << (6 - held) & 63];
    while (text.size() % 4 != 0) text += '=';
    return text;
}

std::optional<std::string> from_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    for (int padding = 0; padding < 2 && text.ends_with('='); ++padding) text.remove_suffix(1);

    std::string bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const std::size_t digit = base64_digits.find(c);
        if (digit == std::string_view::npos) return std::nullopt;
        bits = bits << 6 | static_cast<std::uint32_t>(digit);
        held += 6;
        if (held >= 8) bytes += static_cast<char>(bits >> (held -= 8));
    }
    return bytes;
}

}  // namespace platform
