#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fault/error.h"
#include "platform/path.h"
#include "platform/time.h"

// The JSON rules that the state files, the log and TikTok's replies share.

namespace reelwatch::json {

/// One JSON object, read leniently: keys match in any letter case, and one that is absent or null leaves its target as
/// it was. A value of the wrong type fails the whole `Decode`.
class Fields {
public:
    Fields(const nlohmann::json* value, std::string_view name, fault::MaybeError& problem);

    void Read(std::string_view key, std::string& target) const;
    void Read(std::string_view key, platform::Path& target) const;
    void Read(std::string_view key, bool& target) const;
    void Read(std::string_view key, std::int64_t& target) const;
    void Read(std::string_view key, std::uint64_t& target) const;
    void Read(std::string_view key, std::optional<std::int64_t>& target) const;
    void Read(std::string_view key, std::optional<platform::Time>& target) const;
    void Read(std::string_view key, std::vector<std::string>& target) const;
    void Read(std::string_view key, std::map<std::string, std::string>& target) const;

    [[nodiscard]] bool Has(std::string_view key) const { return find(key) != nullptr; }
    /// An object inside this one; an absent one reads as empty.
    [[nodiscard]] Fields operator[](std::string_view key) const { return {find(key), key, problem_}; }
    /// The objects of a list.
    [[nodiscard]] std::vector<Fields> List(std::string_view key) const;
    /// The values of this object, each an object, with their keys.
    [[nodiscard]] std::vector<std::pair<std::string, Fields>> Members() const;

private:
    using TypeTest = bool (*)(const nlohmann::json&);

    [[nodiscard]] const nlohmann::json* find(std::string_view key) const;
    /// `value` if it is there and passes `test`.
    [[nodiscard]] const nlohmann::json* expect(const nlohmann::json* value, std::string_view name, TypeTest test) const;

    fault::MaybeError& problem_;
    const nlohmann::json* object_;
};

/// Parses `text` and hands its object to `read`. No error quotes a value.
[[nodiscard]] fault::Result<void> Decode(std::string_view text, const std::function<void(const Fields&)>& read);

/// Writes JSON that is safe to paste into markup: compact, unless an `indent` is given.
[[nodiscard]] std::string Encode(const nlohmann::ordered_json& value, int indent = -1);

/// RFC 3339 in local time. A time that is not set is written as the first moment of the year 1.
[[nodiscard]] std::string TimeText(const std::optional<platform::Time>& time);

}  // namespace reelwatch::json
