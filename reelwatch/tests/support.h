#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "fault/error.h"
#include "testing/clock.h"
#include "testing/internet.h"
#include "testing/support.h"
#include "testing/tiktok.h"

// What reelwatch's tests share.

namespace reelwatch {

using namespace std::chrono_literals;
using harness::eventually;
using harness::must;
using platform::Path;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

/// The text of a result's error; empty if it succeeded.
template <class T>
[[nodiscard]] std::string errorText(const fault::Result<T>& result) {
    return result ? "" : result.error().text();
}

/// The value of a result that holds a text, or else its error's.
[[nodiscard]] inline std::string outcome(const fault::Result<std::string>& result) {
    return result ? *result : result.error().text();
}

[[nodiscard]] inline std::string contentsOf(const Path& path) {
    return must(platform::read_file(path));
}

[[nodiscard]] inline std::vector<std::string> namesIn(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : must(platform::list_folder(folder))) names.push_back(entry.name);
    return names;
}

/// A test on the stand-in internet, whose clock moves only when told to, so that no request times out by accident.
class OnlineTest : public testing::Test {
protected:
    harness::TestClock clock;
    harness::Scratch scratch;
    harness::Internet internet;
    harness::Online online{internet};
    harness::TikTok service{internet};
};

}  // namespace reelwatch
