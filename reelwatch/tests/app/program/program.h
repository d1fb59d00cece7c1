#pragma once

#include "platform/process.h"
#include "state/store.h"
#include "testing/support.h"

namespace reelwatch {

/// Starts the built program from outside, without a screen and with a configuration folder of its own.
class Program : public testing::Test {
protected:
    [[nodiscard]] platform::Command command(std::vector<std::string> arguments = {}) const {
        arguments.insert(arguments.begin(), {"-config-dir", folder.text()});
        return {harness::helper_program("reelwatch"), std::move(arguments), {{"QT_QPA_PLATFORM", "offscreen"}}};
    }

    [[nodiscard]] platform::Finished run(std::vector<std::string> arguments = {}) const {
        return harness::must(platform::run(command(std::move(arguments))));
    }

    [[nodiscard]] std::unique_ptr<state::Store> store() const { return harness::must(state::Store::Open(folder)); }

    /// Returns once its window has settled, which shows in the saved geometry.
    [[nodiscard]] platform::Process start() const {
        harness::must(store()->SaveWindow({}));
        platform::Process process = harness::must(platform::Process::start(command()));
        EXPECT_TRUE(harness::eventually([&] {
            const auto saved = state::Store::Open(folder);
            return saved && (*saved)->Config().Window.Width > 0;
        }));
        return process;
    }

    harness::Scratch scratch;
    platform::Path folder = scratch / "config";
};

}  // namespace reelwatch
