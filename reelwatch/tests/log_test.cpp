#include "logging/log.h"

#include "support.h"

namespace reelwatch {
namespace {

using logging::Level;
using logging::Log;

TEST(Log, StoresRedactedTextsWithoutRepeatingTheMessage) {
    const harness::Scratch folder;
    const auto log = must(Log::Open(folder.path()));
    const fault::Error error = fault::Wrap("it broke", fault::Error("sessionid=abc at https://x.example"));
    log->WriteError(Level::warn, "alice", "Failed: it broke. See <https://y.example>", error);
    log->WriteError(Level::error, "", "Failed: it broken", fault::Error("it broke"));
    log->WriteError(Level::error, "", "Failed: it broke.", fault::Error("it broke"));
    log->Write(Level::info, "", std::string(15999, 'x') + "主播");
    must(log->Close());

    const auto entries = must(Log::Open(folder.path()))->EntriesSince(0).Entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].Details, "sessionid=[omitted] at [URL omitted]");
    EXPECT_EQ(entries[1].Details, "it broke");
    EXPECT_EQ(entries[2].Details, "");
    EXPECT_EQ(entries[3].Message, std::string(15999, 'x') + " [truncated]");

    const std::string file = contentsOf(folder / "reelwatch.log");
    EXPECT_THAT(file, StartsWith(R"({"sequence":1,"time":")"));
    EXPECT_THAT(file, HasSubstr("\"level\":\"WARN\",\"streamer\":\"alice\",\"message\":\"Failed: it broke. See "
                                "\\u003c[URL omitted]\\u003e\""));
    EXPECT_THAT(file, HasSubstr("\"level\":\"ERROR\",\"message\":\"Failed: it broke.\"}\n"));
}

TEST(Log, RotatesAndCarriesOnAfterARestart) {
    const harness::Scratch folder;
    auto log = must(Log::Open(folder.path(), platform::Clock::system(), 1000));
    for (int line = 1; line <= 5001; ++line) log->Write(Level::info, "", std::to_string(line));
    EXPECT_EQ(log->EntriesSince(0).Entries.front().Message, "2");
    EXPECT_THAT(log->EntriesSince(log->Revision()).Entries, IsEmpty());
    must(log->Close());
    EXPECT_THAT(namesIn(folder.path()), ElementsAre("reelwatch.log", "reelwatch.log.1", "reelwatch.log.2"));
    for (const Path& file : harness::files_under(folder.path())) EXPECT_LE(contentsOf(file).size(), 1000u);

    must(platform::write_file(folder / "reelwatch.log", "not JSON\n" + contentsOf(folder / "reelwatch.log")));
    log = must(Log::Open(folder.path()));
    const auto loaded = log->EntriesSince(0).Entries;
    ASSERT_GT(loaded.size(), 15u);
    EXPECT_EQ(loaded.front().Sequence + loaded.size(), 5002u);

    log->ClearView();
    log->Write(Level::info, "", "next");
    EXPECT_THAT(log->EntriesSince(0).Entries, ElementsAre(testing::Field(&logging::Entry::Sequence, 5002)));
}

}  // namespace
}  // namespace reelwatch
