/*
 * Turns errno numbers into the `Error` that the rest of the platform layer works with: a kind to
 * branch on, plus the system's own text.
 */
#include "platform/calls_posix.h"

#include <unistd.h>

#include <system_error>

namespace platform {
namespace {

ErrorKind kind_of(int number) {
    switch (number) {
        case ENOENT: return ErrorKind::not_found;
        case EEXIST: return ErrorKind::exists;
        case EACCES:
        case EPERM:
        case EROFS: return ErrorKind::denied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ErrorKind::no_space;
        case EINVAL:
        case ENAMETOOLONG: return ErrorKind::invalid;
        case E2BIG: return ErrorKind::too_large;
        case ETIMEDOUT: return ErrorKind::timed_out;
        case EPIPE: return ErrorKind::broken_pipe;
        default: return ErrorKind::other;
    }
}

}  // namespace

std::unexpected<Error> posix::last_error(int number) {
    return failure(kind_of(number), std::generic_category().message(number));
}

std::unexpected<Error> posix::last_error(const char* operation, const Path& path, int number) {
    return std::unexpected(Error{kind_of(number), std::generic_category().message(number), operation, path.text()});
}

Result<void> Handle::close() {
    // `release()` empties the handle before the result is known, so a failed close is not tried
    // again on a number that may already belong to another file. EINTR counts as closed for the
    // same reason.
    if (*this && ::close(static_cast<int>(release())) != 0 && errno != EINTR) return posix::last_error();
    return {};
}

}  // namespace platform
