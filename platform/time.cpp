#include "platform/time.h"

#include <date/date.h>
#include <fmt/format.h>

#include <algorithm>

#include "platform/text.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using std::chrono::floor;
using std::chrono::seconds;

Time bounded(date::sys_seconds whole, Duration fraction = {}) {
    if (whole <= floor<seconds>(earliest_time)) return earliest_time;
    if (whole >= floor<seconds>(latest_time)) return latest_time;
    return whole + fraction;
}

std::optional<date::sys_seconds> seconds_of(const CivilTime& civil) {
    const auto within = [](int value, int least, int most) { return value >= least && value <= most; };
    if (!within(civil.year, 0, 9999) || !within(civil.month, 1, 12) || !within(civil.day, 1, 31) ||
        !within(civil.hour, 0, 23) || !within(civil.minute, 0, 59) || !within(civil.second, 0, 59)) {
        return std::nullopt;
    }
    const date::year_month_day day = date::year(civil.year) / civil.month / civil.day;
    if (!day.ok()) return std::nullopt;
    return date::sys_days(day) + seconds(civil.hour * 3600 + civil.minute * 60 + civil.second);
}

std::string fraction_text(Duration fraction, Rfc3339::Fraction form) {
    std::string digits = fmt::format("{:09}", fraction.count());
    switch (form) {
        case Rfc3339::Fraction::none: digits.clear(); break;
        case Rfc3339::Fraction::milliseconds: digits.resize(3); break;
        case Rfc3339::Fraction::groups:
            while (digits.ends_with("000")) digits.resize(digits.size() - 3);
            break;
        case Rfc3339::Fraction::shortest:
            while (digits.ends_with('0')) digits.pop_back();
            break;
    }
    return digits.empty() ? "" : "." + digits;
}

/// Whether `text` has a digit wherever `shape` has a "0", and the same character everywhere else.
bool has_shape(std::string_view text, std::string_view shape) {
    return std::ranges::equal(text, shape,
                              [](char c, char wanted) { return wanted == '0' ? is_ascii_digit(c) : c == wanted; });
}

int number_at(std::string_view text, std::size_t at, std::size_t size = 2) {
    return parse_integer<int>(text.substr(at, size)).value_or(0);
}

std::optional<seconds> parse_offset(std::string_view text) {
    if (text == "Z" || text == "z") return 0s;
    if (!has_shape(text, "+00:00") && !has_shape(text, "-00:00")) return std::nullopt;
    const int hours = number_at(text, 1);
    const int minutes = number_at(text, 4);
    if (hours > 23 || minutes > 59) return std::nullopt;
    return seconds((text[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60));
}

}  // namespace

CivilTime to_utc(Time time) {
    const auto midnight = floor<date::days>(time);
    const date::year_month_day day(midnight);
    const auto second = static_cast<int>((floor<seconds>(time) - midnight).count());
    return {static_cast<int>(day.year()),
            static_cast<int>(static_cast<unsigned>(day.month())),
            static_cast<int>(static_cast<unsigned>(day.day())),
            second / 3600,
            second / 60 % 60,
            second % 60};
}

CivilTime to_local(Time time) {
    return to_utc(time + local_offset(time));
}

std::optional<Time> from_utc(const CivilTime& civil) {
    const auto whole = seconds_of(civil);
    return whole ? std::optional(bounded(*whole)) : std::nullopt;
}

std::optional<Time> from_local(const CivilTime& civil) {
    const auto as_utc = from_utc(civil);
    if (!as_utc) return std::nullopt;
    // Whatever offset holds at that moment also holds a day before it or a day after it.
    for (const Time nearby : {*as_utc - 24h, *as_utc + 24h}) {
        const Time candidate = *as_utc - local_offset(nearby);
        if (to_local(candidate) == civil) return candidate;
    }
    return std::nullopt;
}

std::string format_time(const CivilTime& civil, std::string_view pattern) {
    constexpr std::string_view letters = "YmdHMS";
    const int fields[] = {civil.year, civil.month, civil.day, civil.hour, civil.minute, civil.second};
    std::string text;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] == '%' && at + 1 < pattern.size() && letters.contains(pattern[at + 1])) {
            const std::size_t field = letters.find(pattern[++at]);
            text += fmt::format("{:0{}}", fields[field], field == 0 ? 4 : 2);
        } else {
            text += pattern[at];
        }
    }
    return text;
}

std::string format_rfc3339(Time time, Rfc3339 form) {
    using std::chrono::minutes;
    const minutes offset =
        form.zone == Rfc3339::Zone::local ? std::chrono::duration_cast<minutes>(local_offset(time)) : 0min;
    const std::string text = format_time(to_utc(time + offset), "%Y-%m-%dT%H:%M:%S") +
                             fraction_text(time - floor<seconds>(time), form.fraction);
    if (offset == 0min && form.zero == Rfc3339::Zero::letter) return text + "Z";
    const auto size = std::chrono::abs(offset).count();
    return fmt::format("{}{}{:02}:{:02}", text, offset < 0min ? '-' : '+', size / 60, size % 60);
}

std::optional<Time> parse_rfc3339(std::string_view text) {
    if (text.size() < 20 || !has_shape(text.substr(0, 10), "0000-00-00") ||
        !std::string_view("Tt ").contains(text[10]) || !has_shape(text.substr(11, 8), "00:00:00")) {
        return std::nullopt;
    }
    const int second = number_at(text, 17);
    const auto whole = seconds_of({number_at(text, 0, 4), number_at(text, 5), number_at(text, 8), number_at(text, 11),
                                   number_at(text, 14), second == 60 ? 59 : second});
    text.remove_prefix(19);

    std::string fraction;
    if (text.starts_with('.')) {
        fraction = text.substr(1, text.find_first_not_of("0123456789", 1) - 1);
        if (fraction.empty()) return std::nullopt;
        text.remove_prefix(1 + fraction.size());
    }
    fraction.resize(9, '0');

    const auto offset = parse_offset(text);
    if (!whole || !offset) return std::nullopt;
    return bounded(*whole - *offset, Duration(number_at(fraction, 0, 9)));
}

}  // namespace platform
