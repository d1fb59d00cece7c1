#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "platform/error.h"

namespace platform {

inline constexpr std::size_t no_size_limit = std::numeric_limits<std::size_t>::max();

/// A source of bytes: a file, a pipe, the body of a reply.
class Reader {
public:
    virtual ~Reader() = default;

    /// Waits for at least one byte and fills the front of `buffer`. Returns 0 only at the end.
    [[nodiscard]] virtual Result<std::size_t> read(std::span<char> buffer) = 0;

protected:
    Reader() = default;
    Reader(Reader&&) = default;
    Reader& operator=(Reader&&) = default;
};

/// Fills `buffer`, or as much of it as there is before the end. Returns the count.
[[nodiscard]] Result<std::size_t> read_full(Reader& reader, std::span<char> buffer);

/// Reads to the end. More than `limit` bytes is a `too_large` error.
[[nodiscard]] Result<std::string> read_all(Reader& reader, std::size_t limit = no_size_limit);

/// Reads to the end, or to the first error, and returns the last `limit` bytes.
[[nodiscard]] std::string read_tail(Reader& reader, std::size_t limit);

/// Splits a reader into lines, in bounded memory.
class LineReader {
public:
    /// A line longer than `longest` bytes loses the rest.
    explicit LineReader(Reader& reader, std::size_t longest = 64 * 1024) : reader_(reader), longest_(longest) {}

    /// The next line without its LF or CRLF, which the last line may lack. Nothing at the end.
    [[nodiscard]] Result<std::optional<std::string>> next();

private:
    Reader& reader_;
    std::size_t longest_;
    std::string buffer_ = std::string(8192, '\0');
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace platform
