#pragma once

#include <fmt/core.h>

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/error.h"

namespace reelkeeper {

/// A value, or the text that tells the user why there is none.
template <class T>
using Result = std::expected<T, std::string>;

template <class... Arguments>
[[nodiscard]] std::unexpected<std::string> fail(fmt::format_string<Arguments...> pattern, Arguments&&... arguments) {
    return std::unexpected(fmt::format(pattern, std::forward<Arguments>(arguments)...));
}

/// `result`, with the cause of its failure filled into `pattern`: `TRY(explain("保存失败: {}", file.flush()));`
template <class T, class Error>
[[nodiscard]] Result<T> explain(fmt::format_string<const std::string&> pattern, std::expected<T, Error> result) {
    if (result.has_value()) {
        if constexpr (std::is_void_v<T>)
            return {};
        else
            return *std::move(result);
    }
    if constexpr (std::is_same_v<Error, platform::Error>)
        return fail(pattern, std::as_const(result.error().message));
    else
        return fail(pattern, std::as_const(result.error()));
}

/// `result`, with a failure in the system's own words.
template <class T>
[[nodiscard]] Result<T> plainly(platform::Result<T> result) {
    return explain("{}", std::move(result));
}

}  // namespace reelkeeper
