#include "testing/disk.h"

namespace harness {

bool FullDisk::available() {
    return false;
}

FullDisk::FullDisk(std::uint64_t largest_file) : limit_before_(largest_file) {}
FullDisk::~FullDisk() = default;

}  // namespace harness
