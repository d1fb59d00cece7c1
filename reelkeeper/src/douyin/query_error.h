#pragma once

#include <expected>
#include <string>
#include <utility>

namespace reelkeeper {

struct RoomQueryError {
    RoomQueryError(std::string text) : message(std::move(text)) {}

    std::string message;
    bool rate_limited = false;
    bool session_rejected = false;
};

template <class T>
using QueryResult = std::expected<T, RoomQueryError>;

[[nodiscard]] constexpr bool is_success(int status) {
    return status >= 200 && status <= 299;
}

/// "404 Not Found".
[[nodiscard]] std::string describe_status(int status);
/// What it means when Douyin answers with `status`.
[[nodiscard]] RoomQueryError api_status_error(int status);

}  // namespace reelkeeper
