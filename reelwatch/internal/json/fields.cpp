/*
 * Reads JSON objects into typed variables and writes JSON and times in the matching form. `Decode`
 * repairs and parses the text, then passes a `Fields` over the root to the caller's function;
 * nested `Fields` from `operator[]`, `List` and `Members` share one problem slot with it. A type
 * mismatch fills that slot and reading goes on, so `Decode` reports it after the function has
 * returned. `Fields` objects point into the parsed document and must not outlive that call.
 */
#include "json/fields.h"

#include <fmt/format.h>

#include <limits>

#include "platform/json.h"
#include "platform/text.h"

namespace reelwatch::json {
namespace {

using platform::Json;

bool isObject(const Json& value) {
    return value.is_object();
}

bool isList(const Json& value) {
    return value.is_array();
}

bool isText(const Json& value) {
    return value.is_string();
}

bool isTime(const Json& value) {
    return value.is_string() && platform::parse_rfc3339(value.get_ref<const std::string&>());
}

// The parser stores non-negative numbers as unsigned, so 9223372036854775808, one above the signed
// maximum, has to be refused here or it would wrap to a negative number. A number with a fraction,
// even 2.0, is no integer.
bool isInteger(const Json& value) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    return value.is_number_unsigned() ? value.get<std::uint64_t>() <= largest : value.is_number_integer();
}

/// The code unit of the "\uXXXX" at `at`; 0 if there is none.
unsigned escapeAt(std::string_view text, std::size_t at) {
    // The length test comes first, because `substr` throws if `at` lies beyond the end, as it may
    // when the caller looks for a second escape.
    if (at + 6 > text.size() || text.substr(at, 2) != "\\u") return 0;
    return platform::parse_integer<unsigned>(text.substr(at + 2, 4), 16).value_or(0);
}

/// A nickname that was cut inside an emoji must not make a whole reply unreadable, as it would for the parser.
std::string withWholeCharacters(std::string_view bytes) {
    std::string text = platform::lossy_utf8(bytes);
    // Stepping by two skips the escaped character as well. In an escaped backslash followed by
    // "ud83d", the second backslash is therefore not taken for the start of an escape.
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2)) {
        const unsigned unit = escapeAt(text, at);
        // A high half followed by a low one, such as D83D and DE00, is a whole character. Moving
        // on by six lands on the second escape, so that it is not judged alone.
        if ((unit & 0xFC00) == 0xD800 && (escapeAt(text, at + 6) & 0xFC00) == 0xDC00) {
            at += 6;
        } else if ((unit & 0xF800) == 0xD800) {
            // A half without its partner becomes U+FFFD. Four digits replace four, so the
            // positions after it do not shift.
            text.replace(at + 2, 4, "FFFD");
        }
    }
    return text;
}

}  // namespace

// `problem_` must be declared before `object_`, whose initialiser calls `expect` and may write to
// it. If the value is absent or of the wrong type, `object_` is null and reads leave their targets
// alone.
Fields::Fields(const Json* value, std::string_view name, fault::MaybeError& problem)
    : problem_(problem), object_(expect(value, name, isObject)) {}

// An exact match wins over one in another case: asked for "id", {"ID": 1, "id": 2} gives 2. The
// scan runs only if there is no exact match and stops at its first hit. A null member counts as
// absent.
const Json* Fields::find(std::string_view key) const {
    if (!object_) return nullptr;
    auto found = object_->find(key);
    for (auto member = object_->begin(); found == object_->end() && member != object_->end(); ++member) {
        if (platform::equal_ignoring_ascii_case(member.key(), key)) found = member;
    }
    return found == object_->end() || found->is_null() ? nullptr : &*found;
}

const Json* Fields::expect(const Json* value, std::string_view name, TypeTest test) const {
    if (!value || value->is_null()) return nullptr;
    if (test(*value)) return value;
    // The first mismatch is kept and later ones are dropped. The text names the type and the key,
    // as in "unexpected string for id", but not the value.
    if (!problem_) problem_ = fault::Error(fmt::format("unexpected {} for {}", value->type_name(), name));
    return nullptr;
}

void Fields::Read(std::string_view key, std::string& target) const {
    if (const Json* value = expect(find(key), key, isText)) value->get_to(target);
}

void Fields::Read(std::string_view key, platform::Path& target) const {
    if (const Json* value = expect(find(key), key, isText)) target = value->get<std::string>();
}

void Fields::Read(std::string_view key, bool& target) const {
    if (const Json* value = expect(find(key), key, [](const Json& v) { return v.is_boolean(); })) value->get_to(target);
}

void Fields::Read(std::string_view key, std::int64_t& target) const {
    if (const Json* value = expect(find(key), key, isInteger)) value->get_to(target);
}

void Fields::Read(std::string_view key, std::uint64_t& target) const {
    // A negative number is parsed as signed and so fails this test instead of wrapping to a huge
    // count.
    const TypeTest isCount = [](const Json& value) { return value.is_number_unsigned(); };
    if (const Json* value = expect(find(key), key, isCount)) value->get_to(target);
}

void Fields::Read(std::string_view key, std::optional<std::int64_t>& target) const {
    if (const Json* value = expect(find(key), key, isInteger)) target = value->get<std::int64_t>();
}

void Fields::Read(std::string_view key, std::optional<platform::Time>& target) const {
    if (const Json* value = expect(find(key), key, isTime)) {
        target = platform::parse_rfc3339(value->get_ref<const std::string&>());
        // A time this early stands for "not set", and it also clears what the target held before.
        if (target <= platform::earliest_time) target.reset();
    }
}

void Fields::Read(std::string_view key, std::vector<std::string>& target) const {
    if (const Json* list = expect(find(key), key, isList)) {
        // Items are appended to what the target holds. One that is null or of the wrong type adds
        // an empty string, so later items keep their positions; the wrong type also fails the
        // `Decode`.
        for (const Json& item : *list) target.push_back(expect(&item, key, isText) ? item.get<std::string>() : "");
    }
}

void Fields::Read(std::string_view key, std::map<std::string, std::string>& target) const {
    const Json* table = expect(find(key), key, isObject);
    if (!table) return;
    // Merges into the target: names found here overwrite, others stay, and null values are
    // skipped.
    for (const auto& [name, value] : table->items()) {
        if (expect(&value, key, isText)) value.get_to(target[name]);
    }
}

std::vector<Fields> Fields::List(std::string_view key) const {
    std::vector<Fields> objects;
    if (const Json* list = expect(find(key), key, isList)) {
        // A null item still yields an element, one that reads as empty, so the result is as long
        // as the list.
        for (const Json& item : *list) objects.emplace_back(&item, key, problem_);
    }
    return objects;
}

std::vector<std::pair<std::string, Fields>> Fields::Members() const {
    std::vector<std::pair<std::string, Fields>> members;
    if (!object_) return members;
    for (const auto& [name, value] : object_->items()) members.emplace_back(name, Fields(&value, name, problem_));
    return members;
}

fault::Result<void> Decode(std::string_view text, const std::function<void(const Fields&)>& read) {
    TRY_ASSIGN(const Json document, platform::parse_json(withWholeCharacters(text)));
    fault::MaybeError problem;
    // By the time a problem is seen, `read` may have filled some targets, so a caller should
    // discard them on failure. A document that is just null reads as an empty object, without an
    // error.
    read(Fields(&document, "the document", problem));
    if (problem) return std::unexpected(*problem);
    return {};
}

std::string Encode(const platform::OrderedJson& value, int indent) {
    // These can only stand inside strings, so the finished text may be searched for them.
    constexpr std::pair<std::string_view, std::string_view> escapes[] = {
        {"<", "\\u003c"}, {">", "\\u003e"}, {"&", "\\u0026"}, {"\u2028", "\\u2028"}, {"\u2029", "\\u2029"},
    };
    std::string text = platform::write_json(value, indent);
    for (const auto& [character, escape] : escapes) {
        if (text.contains(character)) text = platform::replace_all(text, character, escape);
    }
    return text;
}

std::string TimeText(const std::optional<platform::Time>& time) {
    using platform::Rfc3339;
    if (!time) return "0001-01-01T00:00:00Z";
    return platform::format_rfc3339(*time, {Rfc3339::Zone::local, Rfc3339::Fraction::shortest});
}

}  // namespace reelwatch::json
