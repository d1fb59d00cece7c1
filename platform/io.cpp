/*
 * Builds whole-buffer, whole-stream and line-wise reading on `Reader::read`, which may return
 * fewer bytes than asked for and signals the end with 0. Each function loops until its own
 * condition is met, and only `read_tail` swallows an error.
 */
#include "platform/io.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

using Block = std::array<char, 32 * 1024>;

}  // namespace

Result<std::size_t> read_full(Reader& reader, std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        TRY_ASSIGN(const std::size_t count, reader.read(buffer.subspan(filled)));
        if (count == 0) break;
        // A pipe may give 3 bytes and then 5 for a buffer of 8. A total below the buffer's size
        // therefore means the end was reached.
        filled += count;
    }
    return filled;
}

Result<std::string> read_all(Reader& reader, std::size_t limit) {
    std::string bytes;
    Block block;
    while (true) {
        TRY_ASSIGN(const std::size_t count, reader.read(block));
        if (count == 0) return bytes;
        // `bytes` never exceeds `limit`, so the subtraction cannot wrap, whereas a sum could with
        // `no_size_limit`. With a limit of 10 and 8 bytes held, 2 more pass and 3 fail.
        if (count > limit - bytes.size()) {
            return failure(ErrorKind::too_large, "the data is larger than " + std::to_string(limit) + " bytes");
        }
        bytes.append(block.data(), count);
    }
}

std::string read_tail(Reader& reader, std::size_t limit) {
    std::string bytes;
    Block block;
    while (const std::size_t count = reader.read(block).value_or(0)) {
        bytes.append(block.data(), count);
        // Trimming only past twice the limit keeps the moving of bytes rare. With full blocks and
        // a limit of 100000, the first trim comes at the seventh block, at 229376 bytes.
        if (bytes.size() / 2 > limit) bytes.erase(0, bytes.size() - limit);
    }
    if (bytes.size() > limit) bytes.erase(0, bytes.size() - limit);
    return bytes;
}

Result<std::optional<std::string>> LineReader::next() {
    std::optional<std::string> line;
    while (true) {
        if (begin_ == end_) {
            TRY_ASSIGN(end_, reader_.read(buffer_));
            begin_ = 0;
            // Holds a last line that lacks its LF, or nothing if no line was begun. So "a\n" gives
            // "a" and then nothing, not an empty line.
            if (end_ == 0) return line;
        }
        const std::string_view held = std::string_view(buffer_).substr(begin_, end_ - begin_);
        const std::size_t size = std::min(held.find('\n'), held.size());
        if (!line) line.emplace();
        // Past the limit this appends nothing, but the loop still consumes the line up to its LF.
        line->append(held.substr(0, std::min(size, longest_ - line->size())));
        begin_ += size;
        if (size < held.size()) {
            ++begin_;
            if (line->ends_with('\r')) line->pop_back();
            return line;
        }
    }
}

}  // namespace platform
