#pragma once

#include <expected>
#include <source_location>
#include <stdexcept>
#include <string>

namespace harness {

/// The value of a result. A failed one throws with the error's text, which fails the test.
template <class T, class E>
T must(std::expected<T, E> result, std::source_location where = std::source_location::current()) {
    if (!result.has_value()) {
        std::string text = "failed";
        if constexpr (requires { result.error().text(); }) {
            text = result.error().text();
        } else if constexpr (std::is_convertible_v<E, std::string>) {
            text = result.error();
        } else if constexpr (requires { text = result.error().message; }) {
            text = result.error().message;
        }
        throw std::runtime_error(std::string(where.file_name()) + ":" + std::to_string(where.line()) + ": " + text);
    }
    if constexpr (!std::is_void_v<T>) return *std::move(result);
}

}  // namespace harness
