#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "store/result.h"
#include "store/words.h"

// How our types are written as JSON, and strict reading of JSON into them. No error quotes a value: it may be a secret.

template <class T>
struct nlohmann::adl_serializer<std::optional<T>> {
    static void to_json(auto& json, const std::optional<T>& value) {
        if (value) json = *value;
    }
};

template <reelkeeper::Worded Enum>
struct nlohmann::adl_serializer<Enum> {
    static void to_json(auto& json, Enum value) { json = reelkeeper::word(value); }
};

template <class Enum>
struct nlohmann::adl_serializer<reelkeeper::StoredWord<Enum>> {
    static void to_json(auto& json, const reelkeeper::StoredWord<Enum>& value) { json = value.text; }
};

namespace reelkeeper {

using platform::Json;
using platform::OrderedJson;

/// The compact form in which results and events travel, keys in their declared order.
template <class T>
[[nodiscard]] std::string json_text(const T& value) {
    return platform::write_json(OrderedJson(value));
}

/// Parses `text`, and refuses it if one object gives a member of `unique` twice. Those are paths such as
/// "/rooms/*/title", where the star stands for any element of an array.
[[nodiscard]] Result<Json> parse_strictly(std::string_view text, const std::vector<std::string>& unique);

/// The member `key`; null if `json` is no object or lacks it.
[[nodiscard]] const Json& member(const Json& json, std::string_view key);

[[nodiscard]] std::unexpected<std::string> wrong_type(const Json& json, std::string_view expected);

[[nodiscard]] Result<void> read_json(const Json& json, bool& target);
[[nodiscard]] Result<void> read_json(const Json& json, std::string& target);
[[nodiscard]] Result<void> read_json(const Json& json, std::int64_t& target);
[[nodiscard]] Result<void> read_json(const Json& json, std::uint64_t& target);
[[nodiscard]] Result<void> read_json(const Json& json, std::uint32_t& target);
/// Takes any value, by pointing at it.
[[nodiscard]] Result<void> read_json(const Json& json, const Json*& target);

/// Takes the word, or an object whose only member is the word with the value null.
template <Worded Enum>
[[nodiscard]] Result<void> read_json(const Json& json, Enum& target) {
    std::string text;
    if (json.is_object() && json.size() == 1 && json.begin()->is_null())
        text = json.begin().key();
    else
        TRY(read_json(json, text));
    const auto value = parse_word<Enum>(text);
    if (!value) return fail("unknown variant, expected one of {}", json_text(words(target)));
    target = *value;
    return {};
}

template <class T>
[[nodiscard]] Result<void> read_json(const Json& json, std::vector<T>& target) {
    if (!json.is_array()) return wrong_type(json, "a sequence");
    for (const Json& element : json) TRY(read_json(element, target.emplace_back()));
    return {};
}

template <class T>
[[nodiscard]] Result<void> read_json(const Json& json, std::optional<T>& target) {
    target.reset();
    return json.is_null() ? Result<void>() : read_json(json, target.emplace());
}

/// One member of a record, and where its value goes.
struct JsonField {
    enum class Presence { optional, required };

    template <class T>
    JsonField(std::string_view name, T& target, Presence need = Presence::optional)
        : key(name), presence(need), read([&target](const Json& json) { return read_json(json, target); }) {}

    std::string_view key;
    Presence presence;
    std::function<Result<void>(const Json&)> read;
};

inline constexpr auto required = JsonField::Presence::required;

/// Reads an object, skipping keys that are not listed, or an array of the fields in their order.
[[nodiscard]] Result<void> read_record(const Json& json, std::string_view type, const std::vector<JsonField>& fields);

}  // namespace reelkeeper
