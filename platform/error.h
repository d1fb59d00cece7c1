#pragma once

#include <expected>
#include <string>
#include <utility>

namespace platform {

/// What went wrong, for callers that act on it. Errors are tested by kind, never by text.
enum class ErrorKind {
    other,
    not_found,
    exists,
    denied,
    no_space,
    invalid,      ///< The argument can never work: a malformed address, a NUL in a name.
    too_large,    ///< A size limit was passed.
    cancelled,    ///< A stop token ended the wait.
    timed_out,    ///< A time limit ended the wait.
    cut_off,      ///< The data ended before it was complete.
    broken_pipe,  ///< The reader went away.
    network,      ///< Resolving, connecting, sending or receiving failed.
    request,      ///< The connection worked but the exchange did not: a certificate, a proxy's refusal, a redirect.
};

struct Error {
    ErrorKind kind = ErrorKind::other;
    std::string message;      ///< The system's own words, without the path.
    std::string operation{};  ///< For a failure on a named file: the verb, such as "open" ...
    std::string path{};       ///< ... and the file. Both are empty otherwise.

    /// "open /a/b: Permission denied", or just the message.
    [[nodiscard]] std::string text() const { return path.empty() ? message : operation + " " + path + ": " + message; }
};

template <class T>
using Result = std::expected<T, Error>;

[[nodiscard]] inline std::unexpected<Error> failure(ErrorKind kind, std::string message) {
    return std::unexpected(Error{kind, std::move(message)});
}

[[nodiscard]] inline std::unexpected<Error> cancellation() {
    return failure(ErrorKind::cancelled, "the operation was cancelled");
}

}  // namespace platform

/// Returns the error of a failed `std::expected` from the enclosing function.
#define TRY(...)                                                      \
    do {                                                              \
        if (auto try_result = (__VA_ARGS__); !try_result.has_value()) \
            return std::unexpected(std::move(try_result).error());    \
    } while (false)

/// Likewise, but keeps the value: `TRY_ASSIGN(auto file, File::open(path));`
#define TRY_ASSIGN(target, ...) TRY_ASSIGN_THROUGH(TRY_JOIN(try_result_, __LINE__), target, __VA_ARGS__)

#define TRY_ASSIGN_THROUGH(result, target, ...)                                 \
    auto result = (__VA_ARGS__);                                                \
    if (!result.has_value()) return std::unexpected(std::move(result).error()); \
    target = *std::move(result)
#define TRY_JOIN(left, right) TRY_JOIN_EXPANDED(left, right)
#define TRY_JOIN_EXPANDED(left, right) left##right
