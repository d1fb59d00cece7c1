#include "engine_fixture.h"
#include "monitor/tracker.h"
#include "recording/work.h"

namespace reelwatch {
namespace {

using recording::Phase;

class Conversions : public EngineTest {
protected:
    Conversions() { config.PostProcess = config.DeleteRawAfterProcessing = true; }
    ~Conversions() override { engine.reset(); }

    /// A finished recording in the history, whose id is `name`.
    Path addRecording(const std::string& name, const std::string& bytes, const std::string& error = {}) {
        const Path path = scratch / (name + ".flv");
        must(platform::write_file(path, bytes));
        must(store->Update([&](state::Data& data) {
            data.Recordings.push_back({.ID = name,
                                       .StreamerID = "alice",
                                       .Path = path,
                                       .StartedAt = clock.wall() - 3s,
                                       .EndedAt = clock.wall(),
                                       .Error = error});
            return fault::Result<void>();
        }));
        return path;
    }

    /// Keeps each real conversion from returning until `released` is set or it is cancelled.
    void holdConversions() {
        services.process = [this](const fault::Token& token, const auto&... rest) {
            auto copy = recording::ProcessWithProgress(token, rest...);
            ++held;
            released.wait(token.Stop(), std::identity());
            return copy;
        };
    }

    [[nodiscard]] monitor::ProcessingStates jobs() const { return *engine->SnapshotIfChanged()->Processing; }

    void convert(const std::string& id) {
        must(engine->RetryProcessing(id));
        ASSERT_TRUE(eventually([&] { return jobs().empty(); }));
    }

    const std::string flv = harness::make_flv();
    std::atomic<int> held = 0;
    platform::Watch<bool> released;
};

TEST_F(Conversions, DeleteTheRawFileOnlyAfterAnExactCopy) {
    harness::Flv damaged = harness::Flv::parse(flv);
    std::ranges::find_if(damaged.tags, [](const auto& tag) { return tag.data[0] == '\x27'; })->data[5] = '\x7F';
    const Path exact = addRecording("exact", flv);
    const Path reencoded = addRecording("reencoded", flv.substr(0, flv.size() - 9));
    const Path repaired = addRecording("repaired", damaged.bytes());
    const Path unreadable = addRecording("unreadable", std::string(5000, 'x'));
    start({});
    for (const state::Recording& entry : history()) convert(entry.ID);

    EXPECT_FALSE(platform::exists(exact));
    EXPECT_TRUE(history()[0].RawDeleted);
    EXPECT_EQ(harness::decode(history()[0].ProcessedPath).video_frames, 30);
    for (const Path& kept : {reencoded, repaired, unreadable}) EXPECT_TRUE(platform::exists(kept)) << kept.text();
    EXPECT_TRUE(logged("Processed MP4 ready after re-encoding; raw FLV kept")());
    EXPECT_EQ(history()[2].ProcessedPath.name(), "repaired.repaired.mp4");
    EXPECT_THAT(lines("damaged media may have been skipped").at(0).Details, StartsWith("FFmpeg repair diagnostics: "));

    const auto failures = engine->TakeProcessingFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].Repair);
    EXPECT_THAT(failures[0].Message, StartsWith("Normal conversion and automatic repair failed: "));
    EXPECT_EQ(history()[3].Error, failures[0].Message);
    EXPECT_EQ(errorText(engine->RetryProcessing("exact")),
              "choose a completed recording whose original FLV is still available");
}

TEST_F(Conversions, KeepARawFileThatChangedMeanwhile) {
    const Path raw = addRecording("a", flv);
    holdConversions();
    start({});
    must(engine->RetryProcessing("a"));
    ASSERT_TRUE(eventually([&] { return held == 1; }));
    must(platform::write_file(raw, flv + "more"));
    released.set(true);
    ASSERT_TRUE(
        eventually(logged("the original or processed file changed or could not be checked; cleanup was skipped")));
    EXPECT_TRUE(platform::exists(raw));
    EXPECT_FALSE(history()[0].ProcessedPath.empty());
}

TEST_F(Conversions, RunTwoAtATimeAndCanBeCancelled) {
    const Path paths[] = {addRecording("a", flv), addRecording("b", flv), addRecording("c", flv),
                          addRecording("d", flv)};
    holdConversions();
    start({});
    for (const char* id : {"a", "b", "c", "d"}) must(engine->RetryProcessing(id));
    EXPECT_EQ(errorText(engine->RepairRecording("d")), "this recording is already queued for MP4 conversion");
    ASSERT_TRUE(eventually([&] { return held == 2; }));
    const monitor::ProcessingStates waiting = jobs();
    EXPECT_EQ(waiting.at(paths[0]).Overall, 99);
    EXPECT_TRUE(waiting.at(paths[2]).Queued && waiting.at(paths[3]).Queued);

    must(engine->CancelProcessing("c"));
    must(engine->CancelProcessing("a"));
    ASSERT_TRUE(eventually([&] { return held == 3; }));
    EXPECT_EQ(jobs().size(), 2u);
    EXPECT_EQ(history()[0].Error, "MP4 conversion canceled; raw FLV kept");
    EXPECT_EQ(errorText(engine->CancelProcessing("c")), "this recording is no longer queued for conversion");

    engine->Close();
    EXPECT_EQ(lines("Processing interrupted on shutdown").size(), 2u);
    const std::vector<state::Recording> entries = history();
    EXPECT_EQ(entries[1].Error + entries[2].Error + entries[3].Error, "");
    EXPECT_THAT(engine->TakeProcessingFailures(), IsEmpty());
    for (const Path& path : paths) EXPECT_TRUE(platform::exists(path));
}

TEST_F(Conversions, ClearTheirOwnErrorButNotACaptures) {
    const std::string interrupted = "the video connection was interrupted: the operation timed out";
    addRecording("a", flv);
    addRecording("b", flv, interrupted);
    addRecording("header only", flv.substr(0, 13));
    config.FFmpegPath = (scratch / "missing").text();
    start({});
    convert("a");
    EXPECT_THAT(history()[0].Error, HasSubstr("install or select FFmpeg in Settings"));

    config.FFmpegPath.clear();
    must(engine->SaveConfig(config));
    convert("a");
    convert("b");
    EXPECT_EQ(history()[0].Error, "");
    EXPECT_EQ(history()[1].Error, interrupted);
    EXPECT_EQ(errorText(engine->RetryProcessing("header only")),
              "the original FLV is missing or cannot be read for conversion");
}

TEST_F(Conversions, ClearAwayTheWorkOfAKilledRunButNoOther) {
    const Path folder = addRecording("a", flv).parent();
    const auto inUse = must(recording::workFolder::create(folder));
    const Path foreign = folder / ".processing-notes";
    must(platform::create_folder(foreign));

    // A kill leaves the files as they were, but not locked. Folders are visited by name, so this one comes last.
    const Path abandoned = folder / ".processing-z";
    must(platform::create_folder(abandoned));
    for (const std::string& name : namesIn(inUse.path())) {
        must(platform::write_file(abandoned / name, contentsOf(inUse.path() / name)));
    }
    must(platform::write_file(abandoned / "recording.mp4", "unfinished"));

    start({});
    ASSERT_TRUE(eventually([&] { return !platform::exists(abandoned); }));
    EXPECT_TRUE(platform::exists(inUse.path()));
    EXPECT_TRUE(platform::exists(foreign));
    EXPECT_TRUE(contentsOf(history()[0].Path) == flv);
}

TEST(ConversionProgress, SpreadsOverThePassesAndRecountsThemForARecovery) {
    monitor::conversionProgress tracker(100s, true);
    const std::pair<recording::Progress, std::array<int, 4>> reports[] = {
        {{Phase::preparingConversion}, {0, 2, -1, 0}},   {{Phase::creating, 50s}, {1, 2, 50, 25}},
        {{Phase::creating, 100s}, {1, 2, 99, 50}},       {{Phase::verifying, 50s}, {2, 2, 50, 75}},
        {{Phase::preparingRecovery}, {2, 5, -1, 33}},    {{Phase::encoding, 50s}, {3, 5, 50, 44}},
        {{Phase::applyingOptions, 25s}, {4, 5, 50, 75}}, {{Phase::saving}, {4, 5, -1, 99}},
    };
    for (const auto& [report, expected] : reports) {
        monitor::ProcessingState state;
        tracker.update(report, state);
        EXPECT_EQ((std::array{state.Pass, state.Passes, state.Percent, state.Overall}), expected) << Text(report.Phase);
    }
}

}  // namespace
}  // namespace reelwatch
