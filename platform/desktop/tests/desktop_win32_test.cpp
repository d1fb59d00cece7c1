/*
 * Checks autostart on Windows by reading the user's Run key back from the registry after each
 * change; the non-ASCII name also exercises the conversion to wide text.
 */
#include "platform/calls_win32.h"
#include "platform/desktop/autostart.h"
#include "platform/environment.h"
#include "testing/support.h"

namespace platform::desktop {
namespace {

using harness::must;

TEST(WindowsDesktop, AutostartIsAQuotedRunEntryThatCanBeRemovedTwice) {
    const auto entry = [] {
        return win32::user_setting_text(LR"(Software\Microsoft\Windows\CurrentVersion\Run)", L"测试");
    };
    must(enable_autostart("测试", {"--hidden"}));
    // The program's path is quoted, so a space in it does not split the command.
    EXPECT_EQ(entry(), '"' + must(program_path()).text() + "\" --hidden");
    must(disable_autostart("测试"));
    EXPECT_EQ(entry(), std::nullopt);
    EXPECT_TRUE(disable_autostart("测试"));
}

}  // namespace
}  // namespace platform::desktop
