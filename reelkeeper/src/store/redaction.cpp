/*
 * Removes credentials and URL details from log texts and JSON values, in two strengths. The
 * recorder's path runs from `redact_log_value` through `sanitize_log_text` to `redact_log_line`;
 * the API's path runs from `redact_api_json` through `redact_api_text` to `mask_auth_line`, which
 * adds the session keys and ends in `redact_log_line` too. JSON is judged by its keys, and plain
 * text by words that an assignment follows. `redact_api_json` and `redact_api_text` call each
 * other for JSON inside strings, and pass the depth along to bound the recursion.
 */
#include "store/redaction.h"

#include <algorithm>
#include <span>

#include "platform/text.h"
#include "platform/url.h"
#include "store/json.h"

namespace reelkeeper {
namespace {

constexpr auto sensitive_words =
    word_table("cookie", "authorization", "password", "passwd", "token", "signature", "secret", "credential");
constexpr auto session_keys =
    word_table("ttwid", "sessionid", "sessionid_ss", "sid_tt", "sid_guard", "sign", "sign_key", "a_bogus", "x-bogus",
               "x_bogus", "auth", "auth_key", "access_key", "api_key");

constexpr const char* hidden_value = "[已隐藏]";
constexpr const char* hidden_credential = "[认证信息已隐藏]";
constexpr const char* hidden_link = "[链接已隐藏]";
constexpr std::size_t longest_text = 16384;
constexpr int deepest_value = 128;
// The largest `std::size_t`, so "not found" loses each comparison with a real position, and
// `substr(0, none)` is the whole text.
constexpr std::size_t none = std::string_view::npos;

bool is_alphanumeric(char c) {
    return platform::is_ascii_letter(c) || platform::is_ascii_digit(c);
}

/// The size of the longest start of `text` whose characters all pass `test`.
std::size_t span_of(std::string_view text, bool (*test)(char32_t)) {
    std::size_t size = 0;
    while (size < text.size()) {
        const auto character = platform::first_character(text.substr(size));
        if (!test(character.value)) break;
        size += character.size;
    }
    return size;
}

bool is_blank_or_quote(char32_t c) {
    return platform::is_white_space(c) || c == '"' || c == '\'';
}

bool continues_url(char32_t c) {
    return !is_blank_or_quote(c) && c != '<' && c != '>';
}

enum class Match { anywhere, word_start };

/// Where the first of `keys` stands that is followed by a colon or an equals sign.
std::size_t find_assignment(std::string_view lower, std::span<const std::string_view> keys, Match match) {
    std::size_t first = none;
    for (const std::string_view key : keys) {
        // The bound `at < first` ends the search both at `none` and once a key stands behind the
        // best match so far. `lower` must already be in lower case, as the keys are.
        for (std::size_t at = lower.find(key); at < first; at = lower.find(key, at + 1)) {
            // Short keys need this: "sign" would otherwise match in "design: 3".
            if (match == Match::word_start && at > 0 && (is_alphanumeric(lower[at - 1]) || lower[at - 1] == '_'))
                continue;
            std::string_view rest = lower.substr(at + key.size());
            // Skipping quotes and blanks lets `"token" : "x"` count as an assignment just as
            // `token=x` does.
            rest.remove_prefix(span_of(rest, is_blank_or_quote));
            if (rest.starts_with(':') || rest.starts_with('=')) first = at;
        }
    }
    return first;
}

std::string hide_urls(std::string_view text) {
    std::string result;
    for (std::size_t mark; (mark = text.find("://")) != none;) {
        std::size_t start = mark;
        // The scheme stands before the mark, so its start is found by walking back over the
        // characters a scheme may have.
        while (start > 0 && (is_alphanumeric(text[start - 1]) || std::string_view("+-.").contains(text[start - 1])))
            --start;
        // The span starts at the mark, whose own three characters pass the test, so `end` lies
        // beyond it and the loop moves on.
        const std::size_t end = mark + span_of(text.substr(mark), continues_url);

        result += text.substr(0, start);
        // What does not parse, or has no host, is replaced whole.
        if (const auto url = platform::Url::parse(text.substr(start, end - start));
            url && url->host && *url->host != "")
            result += fmt::format("{}://{}/", url->scheme, *url->host);
        result += hidden_link;
        text.remove_prefix(end);
    }
    return result.append(text);
}

/// Takes the first line off `text`, with its line feed.
std::string_view take_line(std::string_view& text) {
    const std::size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed == none ? none : feed + 1);
    text.remove_prefix(line.size());
    return line;
}

std::string redact_api_text(std::string_view text, int depth) {
    // A text that is itself JSON is redacted by its keys, which keeps the harmless members; a cut
    // would lose all that follows the first credential. A leading quote is accepted for JSON that
    // was encoded twice.
    if (const std::size_t first = text.find_first_not_of(" \t\r\n");
        first != none && std::string_view("\"[{").contains(text[first])) {
        if (auto inner = platform::parse_json(text)) {
            redact_api_json(*inner, depth + 1);
            return platform::write_json(*inner);
        }
    }
    std::string masked;
    while (!text.empty()) masked += mask_auth_line(take_line(text));
    return masked;
}

bool is_session_key(std::string_view key) {
    return std::ranges::find(session_keys, platform::ascii_lower(key)) != session_keys.end();
}

}  // namespace

std::string redact_log_line(std::string_view line) {
    const std::string lower = platform::ascii_lower(line);
    // Lowering ASCII letters keeps the byte positions, so a cut found in `lower` fits `line`. "ok,
    // Cookie: a=1" is cut at 4 and becomes "ok, " and the notice.
    const std::size_t cut = std::min(lower.find("bearer "), find_assignment(lower, sensitive_words, Match::anywhere));
    return hide_urls(line.substr(0, cut)) + (cut == none ? "" : hidden_credential);
}

std::string sanitize_log_text(std::string_view text) {
    text = text.substr(0, text.find(" (响应:"));
    std::string result;
    while (!text.empty()) {
        std::string_view line = take_line(text);
        // Line ends become plain feeds and a final one is dropped: "a\r\nb\n" gives "a\nb".
        if (line.ends_with('\n')) line.remove_suffix(line.ends_with("\r\n") ? 2 : 1);
        result += redact_log_line(line);
        if (!text.empty()) result += '\n';
    }
    if (result.size() <= longest_text) return result;
    // The limit is in bytes and applies to the redacted text; the notice comes on top of it.
    return std::string(platform::first_bytes(result, longest_text)) + "…[过长内容已截断]";
}

std::string mask_auth_line(std::string_view line) {
    // What precedes the session key is then searched for the general words, so "token=1 ttwid=2"
    // ends with the notice twice.
    const std::size_t cut = find_assignment(platform::ascii_lower(line), session_keys, Match::word_start);
    return redact_log_line(line.substr(0, cut)) + (cut == none ? "" : hidden_credential);
}

bool is_sensitive_key(std::string_view key) {
    const std::string lower = platform::ascii_lower(key);
    // A part of the key is enough, so "Set-Cookie" and "access_token" both match. Session keys are
    // compared whole, since "sign" is part of ordinary words.
    return std::ranges::any_of(sensitive_words, [&](std::string_view sensitive) { return lower.contains(sensitive); });
}

void redact_log_value(Json& value) {
    if (value.is_string()) value = sanitize_log_text(value.get_ref<const std::string&>());
    if (!value.is_structured()) return;
    for (auto inner = value.begin(); inner != value.end(); ++inner) {
        // An array's iterator has no key and the library throws if asked for one, so `is_object`
        // must be tested first.
        if (value.is_object() && is_sensitive_key(inner.key()))
            *inner = hidden_value;
        else
            redact_log_value(*inner);
    }
}

void redact_api_json(Json& value, int depth) {
    // Levels inside JSON texts count as well. At 128 the value is replaced unread, whatever it
    // holds.
    if (depth >= deepest_value) {
        value = "[过深的嵌套内容已隐藏]";
        return;
    }
    if (value.is_string()) value = redact_api_text(value.get_ref<const std::string&>(), depth);
    if (!value.is_structured()) return;
    for (auto inner = value.begin(); inner != value.end(); ++inner) {
        if (value.is_object() && (is_sensitive_key(inner.key()) || is_session_key(inner.key())))
            *inner = hidden_value;
        else
            redact_api_json(*inner, depth + 1);
    }
}

}  // namespace reelkeeper
