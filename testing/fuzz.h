#pragma once

#include <cstdint>
#include <cstdlib>
#include <source_location>
#include <string_view>

#include "platform/environment.h"
#include "platform/file.h"
#include "testing/must.h"

// A fuzz target is one file that includes this and defines `fuzz`. scripts/fuzz runs them all.

void fuzz(std::string_view input);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz({reinterpret_cast<const char*>(data), size});
    return 0;
}

namespace harness {

/// Makes the input a finding unless `condition` holds.
inline void insist(bool condition, std::source_location where = std::source_location::current()) {
    if (condition) return;
    platform::write_standard_error("broken promise at line " + std::to_string(where.line()) + "\n");
    std::abort();
}

/// An empty folder for one input.
inline platform::Temporary fuzz_folder() {
    return must(platform::Temporary::folder(platform::temp_folder(), "fuzz-"));
}

}  // namespace harness
