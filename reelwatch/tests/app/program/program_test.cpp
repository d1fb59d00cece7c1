#include "program.h"

namespace reelwatch {
namespace {

using harness::must;
using testing::AllOf;
using testing::HasSubstr;

TEST_F(Program, ExplainsItsFlags) {
    const auto usage =
        AllOf(HasSubstr("override the configuration directory"), HasSubstr("show the design with sample data"));
    const platform::Finished help = run({"-h"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.output, usage);

    const platform::Finished mistake = run({"--bogus"});
    EXPECT_EQ(mistake.exit_code, 2);
    EXPECT_THAT(mistake.errors, AllOf(HasSubstr("-bogus"), usage));
}

TEST_F(Program, RefusesDamagedSettingsAndLeavesThemAlone) {
    must(platform::create_folders(folder));
    must(platform::write_file(folder / "config.json", "{ damaged"));
    const platform::Finished result = run();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.errors, HasSubstr("config.json"));
    EXPECT_EQ(must(platform::read_file(folder / "config.json")), "{ damaged");
}

TEST_F(Program, YieldsToARunningInstanceButNotToAKilledOne) {
    platform::Process first = start();
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(first.exit_code(), std::nullopt);

    must(first.kill());
    must(first.wait());
    EXPECT_EQ(start().exit_code(), std::nullopt);
}

}  // namespace
}  // namespace reelwatch
