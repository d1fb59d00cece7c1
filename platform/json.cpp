/*
 * Wraps the JSON library so that malformed text comes back as an error value instead of an
 * exception. Parsing first scans the raw text for depth and NUL bytes, then hands it to the
 * library.
 */
#include "platform/json.h"

namespace platform {
namespace {

constexpr int deepest_nesting = 128;

// A flat scan, so the check itself cannot exhaust the stack. Brackets inside strings do not count,
// and a backslash there skips the next character, so that an escaped quote does not end the
// string. Surplus closing brackets may take `depth` below zero, which is harmless because the
// parser rejects such text.
bool nests_too_deeply(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            in_string = !in_string;
        } else if (in_string) {
            if (c == '\\') ++at;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest_nesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
    if (nests_too_deeply(text)) return failure(ErrorKind::invalid, "the JSON text is nested too deeply");
    // The library takes a NUL for the end, and would accept a file whose tail a crash had zeroed.
    if (text.contains('\0')) return failure(ErrorKind::invalid, "the JSON text holds a NUL byte");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        // The position counts from 1, and the end of the text counts as one more: "[1," fails at
        // byte 4 of 3, while "[1,]" fails at byte 4 of 4.
        if (error.byte > text.size()) return failure(ErrorKind::invalid, "unexpected end of JSON text");
        return failure(ErrorKind::invalid, "invalid JSON at byte " + std::to_string(error.byte));
    } catch (const Json::exception&) {
        // Reached by a number such as 1e999. This handler must follow the one for `parse_error`,
        // which derives from the same base.
        return failure(ErrorKind::invalid, "a JSON number is out of range");
    }
}

std::string write_json(const Json& value, int indent) {
    // The library's default handler would throw on invalid UTF-8. The `false` leaves valid
    // non-ASCII characters as they are instead of escaping them.
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string write_json(const OrderedJson& value, int indent) {
    return value.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace platform
