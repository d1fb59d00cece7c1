#include "platform/host.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/system.h"
#include "platform/text.h"
#include "platform/url.h"

namespace platform {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view forbidden_in_host = "\0\t\n\r #/:<>?@[\\]^|"sv;

/// One piece of an IPv4 address, which may be octal or hexadecimal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    if (text == "0x") return 0;
    if (text.starts_with("0x")) return parse_integer<std::uint64_t>(text.substr(2), 16);
    return parse_integer<std::uint64_t>(text, text.starts_with('0') ? 8 : 10);
}

bool looks_like_number(std::string_view text) {
    if (text.starts_with("0x")) return text.find_first_not_of("0123456789abcdef", 2) == std::string_view::npos;
    return !text.empty() && std::ranges::all_of(text, is_ascii_digit);
}

/// The last of up to four pieces fills all the bytes that the others leave.
std::optional<std::string> parse_ipv4(std::span<const std::string_view> pieces) {
    if (pieces.size() > 4) return std::nullopt;
    std::uint64_t address = 0;
    for (std::size_t at = 0; at < pieces.size(); ++at) {
        const std::size_t bits = at + 1 < pieces.size() ? 8 : 32 - 8 * at;
        const auto number = parse_ipv4_number(pieces[at]);
        if (!number || *number >> bits != 0) return std::nullopt;
        address = address << bits | *number;
    }
    return fmt::format("{}.{}.{}.{}", address >> 24, address >> 16 & 255, address >> 8 & 255, address & 255);
}

using Groups = std::vector<std::uint16_t>;

bool append_dotted_groups(Groups& groups, std::string_view text) {
    const auto pieces = split(text, '.');
    if (pieces.size() != 4) return false;
    for (std::size_t at = 0; at < 4; ++at) {
        const auto byte = parse_integer<std::uint8_t>(pieces[at]);
        if (!byte || (pieces[at].size() > 1 && pieces[at].starts_with('0'))) return false;
        if (at % 2 == 0) groups.push_back(0);
        groups.back() = static_cast<std::uint16_t>(groups.back() << 8 | *byte);
    }
    return true;
}

/// The groups on one side of "::".
std::optional<Groups> parse_groups(std::string_view text, bool ends_address) {
    Groups groups;
    if (text.empty()) return groups;
    const auto pieces = split(text, ':');
    for (const std::string_view& piece : pieces) {
        if (const auto group = parse_integer<std::uint16_t>(piece, 16); group && piece.size() <= 4) {
            groups.push_back(*group);
        } else if (!ends_address || &piece != &pieces.back() || !append_dotted_groups(groups, piece)) {
            return std::nullopt;
        }
    }
    return groups;
}

/// The first of the longest runs of zeros becomes "::".
std::string format_ipv6(std::span<const std::uint16_t> groups) {
    for (std::size_t run = groups.size(); run >= 2; --run) {
        const auto zeros = std::search_n(groups.begin(), groups.end(), run, 0);
        if (zeros == groups.end()) continue;
        return fmt::format("[{:x}::{:x}]", fmt::join(groups.begin(), zeros, ":"),
                           fmt::join(zeros + run, groups.end(), ":"));
    }
    return fmt::format("[{:x}]", fmt::join(groups, ":"));
}

std::optional<std::string> parse_ipv6(std::string_view text) {
    const std::size_t gap = text.find("::");
    const bool has_gap = gap != std::string_view::npos;
    auto groups = parse_groups(text.substr(0, gap), !has_gap);
    const auto tail = parse_groups(has_gap ? text.substr(gap + 2) : "", true);
    if (!groups || !tail) return std::nullopt;
    if (has_gap ? groups->size() + tail->size() > 7 : groups->size() != 8) return std::nullopt;
    groups->resize(8 - tail->size());
    groups->insert(groups->end(), tail->begin(), tail->end());
    return format_ipv6(*groups);
}

bool is_forbidden_in_domain(char c) {
    return forbidden_in_host.contains(c) || c == '%' || c == '\x7F' || static_cast<unsigned char>(c) < 0x20;
}

std::optional<std::string> parse_domain(std::string_view text) {
    std::optional<std::string> domain = ascii_lower(percent_decode(text));
    if (!is_utf8(*domain) || std::ranges::any_of(*domain, is_forbidden_in_domain)) return std::nullopt;
    if (count_characters(*domain) != domain->size()) domain = system::domain_to_ascii(*domain);
    if (!domain || domain->empty() || std::ranges::any_of(*domain, is_forbidden_in_domain)) return std::nullopt;

    auto labels = split(*domain, '.');
    if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
    return looks_like_number(labels.back()) ? parse_ipv4(labels) : domain;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view text, bool special_scheme) {
    if (text.starts_with('[')) return text.ends_with(']') ? parse_ipv6(text.substr(1, text.size() - 2)) : std::nullopt;
    if (special_scheme) return parse_domain(text);
    if (text.find_first_of(forbidden_in_host) != std::string_view::npos) return std::nullopt;
    return percent_escape(text, {});
}

std::string percent_escape(std::string_view text, std::string_view also) {
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || also.contains(c)) {
            escaped += fmt::format("%{:02X}", byte);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace platform
