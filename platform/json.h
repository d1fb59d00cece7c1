#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

/// Keys in ascending byte order.
using Json = nlohmann::json;
/// Keys in the order in which they were added. Lookup is linear, so keep it away from what strangers send.
using OrderedJson = nlohmann::ordered_json;

/// Parses without throwing. Nesting deeper than 128 is refused, because copying and writing recurse. The error tells
/// where the fault is, but quotes nothing of the text, which may hold a secret.
[[nodiscard]] Result<Json> parse_json(std::string_view text);

/// Writes without throwing: bytes that are not UTF-8 become U+FFFD. Compact, unless an `indent` is given.
[[nodiscard]] std::string write_json(const Json& value, int indent = -1);
[[nodiscard]] std::string write_json(const OrderedJson& value, int indent = -1);

}  // namespace platform
