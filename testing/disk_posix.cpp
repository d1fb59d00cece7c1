#include <sys/resource.h>

#include <csignal>
#include <stdexcept>
#include <utility>

#include "testing/disk.h"

namespace harness {
namespace {

std::uint64_t exchange_size_limit(std::uint64_t limit) {
    rlimit limits{};
    ::getrlimit(RLIMIT_FSIZE, &limits);
    const std::uint64_t before = std::exchange(limits.rlim_cur, limit);
    if (::setrlimit(RLIMIT_FSIZE, &limits) != 0) throw std::runtime_error("could not limit the size of files");
    return before;
}

}  // namespace

bool FullDisk::available() {
    return true;
}

FullDisk::FullDisk(std::uint64_t largest_file) {
    std::signal(SIGXFSZ, SIG_IGN);  // Otherwise the write would end the process.
    limit_before_ = exchange_size_limit(largest_file);
}

FullDisk::~FullDisk() {
    exchange_size_limit(limit_before_);
}

}  // namespace harness
