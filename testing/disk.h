#pragma once

#include <cstdint>

namespace harness {

/// For as long as it lives, no file that this process or a child writes can grow past a size: a write stores what fits
/// and fails, as on a full disk.
class FullDisk {
public:
    /// Not every system can do this; a test should skip where it cannot.
    [[nodiscard]] static bool available();

    explicit FullDisk(std::uint64_t largest_file);
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk();

private:
    std::uint64_t limit_before_;
};

}  // namespace harness
