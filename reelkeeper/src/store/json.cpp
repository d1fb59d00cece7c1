/*
 * Reads JSON strictly into typed targets, with an error text for whatever does not fit. Text is
 * parsed into a tree, then walked a second time for repeated keys, which the tree no longer shows.
 * `read_record` takes the tree apart by a list of fields, each of which calls the `read_json`
 * overload for its target. Those may call `read_record` in turn, so errors gather the field names
 * on their way out.
 */
#include "store/json.h"

#include <algorithm>
#include <set>
#include <utility>

namespace reelkeeper {
namespace {

/// Walks a document, which a parse into objects cannot do: that keeps only one of two equal keys.
class RepeatFinder final : public nlohmann::json_sax<Json> {
public:
    // Keeps a reference, so the list must outlive the finder.
    explicit RepeatFinder(const std::vector<std::string>& unique) : unique_(unique) {}

    std::optional<std::string> repeated;

    bool key(string_t& name) override {
        path_.resize(levels_.back().path_size);
        path_.append("/").append(name.contains('/') ? "~" : name);
        if (std::ranges::find(unique_, path_) != unique_.end() && !levels_.back().seen.insert(name).second)
            repeated = name;
        return !repeated;
    }

    // An object adds no step, because its key or the star of its array is in the path already.
    bool start_object(std::size_t) override { return enter(""); }
    bool start_array(std::size_t) override { return enter("/*"); }
    bool end_object() override { return leave(); }
    bool end_array() override { return leave(); }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) override { return false; }

private:
    // The path's length on entry, and the watched keys met in this one object. Each object has its
    // own set, so two elements of an array may both have a title.
    struct Level {
        std::size_t path_size;
        std::set<std::string> seen;
    };

    bool enter(std::string_view step) {
        levels_.push_back({path_.size(), {}});
        path_ += step;
        return true;
    }

    bool leave() {
        path_.resize(levels_.back().path_size);
        levels_.pop_back();
        return true;
    }

    const std::vector<std::string>& unique_;
    std::string path_;
    std::vector<Level> levels_;
};

// The parser keeps a non-negative integer as unsigned and a negative one as signed, so each is
// compared in its own type before the conversion. For a 32-bit unsigned target, 4294967296 and -1
// are both refused, and so is 3.0, which is a float.
template <class Integer>
Result<void> read_integer(const Json& json, Integer& target, std::string_view expected) {
    if (!json.is_number_integer()) return wrong_type(json, expected);
    const bool fits = json.is_number_unsigned() ? std::in_range<Integer>(json.get<std::uint64_t>())
                                                : std::in_range<Integer>(json.get<std::int64_t>());
    if (!fits) return fail("invalid value: integer out of range, expected {}", expected);
    target = json.get<Integer>();
    return {};
}

// Nested records each add their key, so an error names the innermost field first.
Result<void> read_field(const JsonField& field, const Json& value) {
    const auto result = field.read(value);
    if (!result) return fail("{} in `{}`", result.error(), field.key);
    return {};
}

// Only the first field left out is checked, so required fields must be listed before optional
// ones. With two required and two optional fields, an array of one element fails, two to four
// pass, and five fail. Targets without an element keep their values.
Result<void> read_elements(const Json& json, std::string_view type, const std::vector<JsonField>& fields) {
    const bool too_short = json.size() < fields.size() && fields[json.size()].presence == required;
    if (too_short || json.size() > fields.size())
        return fail("invalid length {}, expected struct {} with {} elements", json.size(), type, fields.size());
    for (std::size_t index = 0; index < json.size(); ++index) TRY(read_field(fields[index], json[index]));
    return {};
}

}  // namespace

Result<Json> parse_strictly(std::string_view text, const std::vector<std::string>& unique) {
    // The parser would skip a byte order mark, so it is refused beforehand.
    if (text.starts_with("\xEF\xBB\xBF")) return fail("expected value at line 1 column 1");
    TRY_ASSIGN(Json json, plainly(platform::parse_json(text)));
    RepeatFinder finder(unique);
    // The return value is not needed: a repeat also makes it false, and the finder holds the key.
    Json::sax_parse(text, &finder);
    if (finder.repeated) return fail("duplicate field `{}`", *finder.repeated);
    return json;
}

// The result points into `json` or at a shared null, so `json` must outlive it.
const Json& member(const Json& json, std::string_view key) {
    static const Json absent;
    const auto found = json.find(key);
    return found == json.end() ? absent : *found;
}

std::unexpected<std::string> wrong_type(const Json& json, std::string_view expected) {
    return fail("invalid type: {}, expected {}", json.type_name(), expected);
}

Result<void> read_json(const Json& json, bool& target) {
    if (!json.is_boolean()) return wrong_type(json, "a boolean");
    target = json.get<bool>();
    return {};
}

Result<void> read_json(const Json& json, std::string& target) {
    if (!json.is_string()) return wrong_type(json, "a string");
    target = json.get<std::string>();
    return {};
}

Result<void> read_json(const Json& json, std::int64_t& target) {
    return read_integer(json, target, "a signed 64-bit integer");
}

Result<void> read_json(const Json& json, std::uint64_t& target) {
    return read_integer(json, target, "an unsigned 64-bit integer");
}

Result<void> read_json(const Json& json, std::uint32_t& target) {
    return read_integer(json, target, "an unsigned 32-bit integer");
}

// The pointer is good only as long as the document it points into.
Result<void> read_json(const Json& json, const Json*& target) {
    target = &json;
    return {};
}

// An absent optional field leaves its target untouched, so defaults set beforehand survive. A null
// that is present goes to the field's reader, which refuses it unless the target's type takes
// null.
Result<void> read_record(const Json& json, std::string_view type, const std::vector<JsonField>& fields) {
    if (json.is_array()) return read_elements(json, type, fields);
    if (!json.is_object()) return wrong_type(json, fmt::format("struct {}", type));
    for (const JsonField& field : fields) {
        if (const auto found = json.find(field.key); found != json.end())
            TRY(read_field(field, *found));
        else if (field.presence == required)
            return fail("missing field `{}`", field.key);
    }
    return {};
}

}  // namespace reelkeeper
