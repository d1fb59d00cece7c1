#include "engine_fixture.h"
#include "platform/process.h"
#include "recording/capture.h"
#include "testing/disk.h"
#include "testing/proxies.h"

namespace reelwatch {
namespace {

using harness::Ending;
using harness::RealProxy;
using monitor::Status;

class Engine : public EngineTest {
protected:
    /// A stream that sends everything at once and then stays open.
    void goLive(const std::string& id = "alice") { service.go_live(id, flv, {.ending = Ending::stall}); }

    const std::string flv = harness::make_flv();
};

class EngineEndings : public Engine, public testing::WithParamInterface<std::tuple<Ending, bool>> {};

TEST_P(EngineEndings, SavesEveryServedByteAndConvertsIt) {
    const auto [ending, splitting] = GetParam();
    const bool clean = ending == Ending::clean;
    const std::string served = clean ? flv : flv.substr(0, flv.size() - 1000);
    const auto broadcast = service.go_live("alice", flv, {.ending = ending, .stop_at = served.size()});
    config.PostProcess = true;
    config.SplitMinutes = splitting ? 30 : 0;
    start();

    // A splitting capture holds the start of a tag until it knows that the rest will not come.
    const bool holdsTail = splitting && ending == Ending::stall;
    ASSERT_TRUE(eventually(saved(holdsTail ? harness::Flv::parse(served).bytes().size() : served.size())));
    ASSERT_TRUE(eventually([&] { return broadcast->bytes_sent() == std::ssize(served); }));
    service.go_offline("alice");
    if (ending == Ending::stall) {
        state::Recording ended;
        ASSERT_TRUE(passUntil([&] {
            ended = history()[0];
            return ended.Finished();
        }));
        EXPECT_GE(*ended.EndedAt - *ended.StartedAt, 25s);
    }
    ASSERT_TRUE(eventually([&] { return !history()[0].ProcessedPath.empty(); }));

    const state::Recording entry = history()[0];
    EXPECT_TRUE(contentsOf(entry.Path) == served);
    EXPECT_EQ(entry.Bytes, std::ssize(served));
    EXPECT_EQ(entry.Error.starts_with("the video connection was interrupted: "), !clean) << entry.Error;
    EXPECT_GE(harness::decode(entry.ProcessedPath).video_frames, 27);
    EXPECT_EQ(lines((clean ? "Raw FLV finalized (" : "received raw FLV saved (") + std::to_string(served.size()) +
                    " bytes). Checking for a resumed stream in 5s; recovery checks are limited to 2m0s.")
                  .size(),
              1u);
    EXPECT_EQ(engine->Events().Receive({})->Path, entry.Path);
}

INSTANTIATE_TEST_SUITE_P(, EngineEndings,
                         testing::Combine(testing::Values(Ending::clean, Ending::cut, Ending::reset, Ending::stall),
                                          testing::Bool()));

TEST_F(Engine, StopsCleanlyWhenPausedAndRecordsAgainWhenResumed) {
    goLive();
    start();
    ASSERT_TRUE(eventually(saved(flv.size())));
    EXPECT_EQ(errorText(engine->RetryCheck("alice")), "this streamer is already being checked or recorded");

    must(engine->SetMonitoringPaused("alice", true));
    ASSERT_TRUE(eventually(shows(Status::monitoringPaused)));
    EXPECT_TRUE(contentsOf(history()[0].Path) == flv);
    EXPECT_EQ(history()[0].Error, "");
    EXPECT_TRUE(logged("Recording stopped; raw FLV finalized (" + std::to_string(flv.size()) +
                       " bytes). Monitoring is paused.")());
    EXPECT_EQ(row().NextCheck, std::nullopt);

    must(engine->SetRecordingPaused("alice", true));
    must(engine->SetMonitoringPaused("alice", false));
    ASSERT_TRUE(passUntil(shows(Status::live)));
    EXPECT_EQ(history().size(), 1u);
    must(engine->SetRecordingPaused("alice", false));
    ASSERT_TRUE(passUntil(shows(Status::recording)));

    must(engine->Remove("alice"));
    ASSERT_TRUE(eventually([&] { return engine->SnapshotIfChanged()->Rows.empty(); }));
    EXPECT_TRUE(history().at(1).Finished());
}

TEST_F(Engine, RecordsOnWhenASaveLeavesTheProxyAsItWas) {
    goLive();
    config.Proxy = {false, "http://127.0.0.1:9", "me", "pw"};
    start();
    ASSERT_TRUE(eventually(saved(flv.size())));

    // The hidden address is tidied into the fields that it matches, so the proxy has not changed.
    state::Config typed = config;
    typed.Proxy.URL = "http://me:pw@127.0.0.1:9";
    must(engine->SaveConfig(typed));
    EXPECT_EQ(row().Status, Status::recording);
    EXPECT_EQ(store->Config().Proxy, config.Proxy);
}

TEST_F(Engine, FinalisesItsRecordingsWhenClosedButConvertsNothing) {
    goLive();
    config.PostProcess = true;
    start();
    ASSERT_TRUE(eventually(saved(flv.size())));
    engine->Close();
    EXPECT_EQ(history()[0].Bytes, std::ssize(flv));
    EXPECT_EQ(log->EntriesSince(0).Entries.back().Message,
              "Recording stopped; raw FLV finalized (" + std::to_string(flv.size()) + " bytes).");
    EXPECT_FALSE(engine->RetryProcessing(history()[0].ID));
}

TEST_F(Engine, SplitsIntoClipsThatDecodeAndTogetherHoldEveryFrame) {
    const Path source = scratch / "source.flv";
    must(platform::write_file(source, harness::make_flv({.seconds = 8, .bit_rate = 3'000'000})));
    service.go_live("alice", contentsOf(source));
    config.SplitBytes = 1'000'000;
    config.PostProcess = true;
    start();
    ASSERT_TRUE(eventually([&] {
        return logged("Raw FLV finalized")() &&
               std::ranges::none_of(history(), [](const auto& entry) { return entry.ProcessedPath.empty(); });
    }));

    EXPECT_GE(history().size(), 3u);
    harness::Decoded all;
    for (const state::Recording& entry : history()) {
        const harness::Decoded clip = harness::decode(entry.Path);
        EXPECT_EQ(clip.errors, "");
        EXPECT_EQ(entry.Bytes, std::ssize(contentsOf(entry.Path)));
        EXPECT_EQ(harness::decode(entry.ProcessedPath).pictures, clip.pictures);
        all.pictures.insert(all.pictures.end(), clip.pictures.begin(), clip.pictures.end());
        all.audio_seconds += clip.audio_seconds;
    }
    const harness::Decoded whole = harness::decode(source);
    EXPECT_EQ(all.pictures, whole.pictures);
    EXPECT_NEAR(all.audio_seconds, whole.audio_seconds, 0.01);
}

TEST_F(Engine, RecordsThroughTheFallbackLookupAndPromotesTheStreamer) {
    service.add_streamer("www.alice", "爱丽丝");
    service.set_web_status(503);
    start({"@www.alice"});
    ASSERT_TRUE(passUntil(shows(Status::offline, "www.alice")));

    goLive("www.alice");
    must(engine->Edit("www.alice", [](state::Streamer& streamer) { streamer.LowPriority = true; }));
    ASSERT_TRUE(passUntil(shows(Status::recording, "www.alice")));
    EXPECT_EQ(history()[0].Name, "爱丽丝");
    EXPECT_EQ(history()[0].Path.parent().name(), "@www.alice_爱丽丝");
    EXPECT_FALSE(store->Streamers()[0].LowPriority);
    const state::Data data = store->Data();
    EXPECT_EQ(data.Streamers[0].LastRecordedAt, data.Recordings[0].StartedAt);
}

TEST_F(Engine, LooksForAResumedStreamForTwoMinutes) {
    service.go_live("alice", flv);
    start();
    ASSERT_TRUE(eventually(logged("Raw FLV finalized")));
    service.go_offline("alice");
    ASSERT_TRUE(passUntil(shows(Status::reconnecting)));

    service.go_live("alice", flv);
    ASSERT_TRUE(passUntil([&] { return history().size() == 2; }));
    std::vector<state::Recording> both;
    ASSERT_TRUE(eventually([&] {
        both = history();
        return both[1].Finished();
    }));
    EXPECT_LE(*both[1].StartedAt - *both[0].EndedAt, 30s);

    service.go_offline("alice");
    const int before = service.lookups("alice");
    ASSERT_TRUE(passUntil(shows(Status::offline)));
    EXPECT_NEAR(service.lookups("alice") - before, 21, 4);
    EXPECT_GE(*row().LastCheck - *history()[1].EndedAt, 120s);
    EXPECT_EQ(lines("Stream temporarily unavailable.").size(), 2u);
    EXPECT_TRUE(logged("returning to the configured polling interval. Next check queued in 1m15s;")());
}

TEST_F(Engine, PacesItsChecksAndHoldsBackWhenLimited) {
    for (const char* id : {"alice", "bob"}) service.add_streamer(id, id);
    config.PollSeconds = 10;
    start({"alice", "bob"});
    ASSERT_TRUE(passUntil(shows(Status::offline, "bob")));
    const auto checked = engine->SnapshotIfChanged();
    EXPECT_GE(*rowIn(*checked, "bob").LastCheck - *rowIn(*checked, "alice").LastCheck, 1500ms);
    must(engine->Remove("bob"));

    service.set_web_status(429);
    ASSERT_TRUE(passUntil(shows(Status::needsAttention)));
    service.set_web_status(200);
    const platform::Time limited = *row().LastCheck;
    must(engine->RetryCheck("alice"));
    EXPECT_NEAR((*row().NextCheck - limited) / 1s, 300, 1);
    const int before = service.lookups("alice");
    ASSERT_TRUE(passUntil(shows(Status::offline)));
    EXPECT_GE(*row().LastCheck - limited, 300s);
    EXPECT_EQ(service.lookups("alice"), before + 1);
}

TEST_F(Engine, LogsARepeatedFailureOnce) {
    service.withhold("alice");
    config.PollSeconds = 10;
    start();
    ASSERT_TRUE(passUntil([&] { return service.lookups("alice") == 3 && row().Status == Status::accessNeeded; }));
    EXPECT_TRUE(row().Live);
    EXPECT_EQ(lines("Could not complete the TikTok stream check: streamer is live, but").size(), 1u);
}

TEST_F(Engine, WaitsForTheNormalIntervalAfterAFullDisk) {
    if (!harness::FullDisk::available()) GTEST_SKIP();
    goLive();
    config.PostProcess = true;
    {
        const harness::FullDisk full(20000);
        start();
        ASSERT_TRUE(eventually(shows(Status::needsAttention)));
    }
    EXPECT_TRUE(contentsOf(history()[0].Path) == flv.substr(0, 20000));
    EXPECT_EQ(history()[0].Bytes, 20000);
    EXPECT_THAT(row().Error, StartsWith("Recording stopped: could not write incoming video"));
    EXPECT_EQ(lines("file completeness could not be confirmed. Next check queued in 1m15s;").at(0).Level, "ERROR");

    ASSERT_TRUE(passUntil(shows(Status::recording)));
    const std::vector<state::Recording> entries = history();
    EXPECT_GE(*entries.at(1).StartedAt - *entries[0].EndedAt, 75s);
    EXPECT_EQ(row().Error, "");
    EXPECT_THAT(lines("processed copy"), IsEmpty());
}

TEST_F(Engine, KeepsShowingAFolderThatCannotBeMade) {
    goLive();
    must(platform::write_file(config.RecordingPath, "a file in the way"));
    start();
    ASSERT_TRUE(
        eventually(logged("could not create the recording folder; check disk space and folder permissions. "
                          "Next check queued in 15s")));
    service.go_offline("alice");
    ASSERT_TRUE(passUntil([&] { return !row().Live; }));
    EXPECT_EQ(row().Status, Status::needsAttention);
    EXPECT_THAT(row().Error, StartsWith("Could not start recording: "));
}

TEST_F(Engine, AbandonsAStartQuietlyWhenPaused) {
    goLive();
    internet.route("*", "/tiktok-media/*", [](harness::Exchange& exchange) { exchange.stall(); });
    start();
    ASSERT_TRUE(eventually(shows(Status::starting)));
    must(engine->SetRecordingPaused("alice", true));
    ASSERT_TRUE(passUntil(shows(Status::live)));
    EXPECT_THAT(lines("Could not"), IsEmpty());
    EXPECT_THAT(history(), IsEmpty());
}

TEST_F(Engine, DropsAnAnswerThatComesAfterPollingWasSwitchedOff) {
    const auto answerNow = std::make_shared<platform::Watch<bool>>();
    internet.route("*", harness::TikTok::web_lookup_path, [answerNow](harness::Exchange& exchange) {
        (void)eventually([&] { return answerNow->get(); });
        exchange.reply(200, R"({"statusCode": 0, "data": {"user": {"nickname": "A"}, "liveRoom": {"status": 4}}})");
    });
    start();
    ASSERT_TRUE(eventually(shows(Status::checking)));
    config.PollingEnabled = false;
    must(engine->SaveConfig(config));
    answerNow->set(true);
    ASSERT_TRUE(eventually(shows(Status::waiting)));
    EXPECT_EQ(row().LastCheck, std::nullopt);
    EXPECT_EQ(store->Streamers()[0].Name, "");

    config.PollingEnabled = true;
    must(engine->SaveConfig(config));
    ASSERT_TRUE(passUntil(shows(Status::offline)));
    EXPECT_EQ(store->Streamers()[0].Name, "A");
}

TEST_F(Engine, RecoversTheHistoryAfterBeingKilled) {
    goLive();
    start({});
    engine.reset();
    must(store->Update([](state::Data& data) {
        data.Streamers.push_back({.ID = "alice"});
        return fault::Result<void>();
    }));
    const auto savedByChild = [&] {
        store = must(state::Store::Open(home));
        return saved(flv.size())();
    };
    auto child = must(platform::Process::start({harness::helper_program("reelwatch_headless"), {home.text()}}));
    ASSERT_TRUE(eventually(savedByChild));
    must(child.kill());
    must(child.wait());

    service.go_offline("alice");
    start({});
    const state::Recording entry = history().at(0);
    EXPECT_TRUE(contentsOf(entry.Path) == flv);
    EXPECT_EQ(entry.Bytes, std::ssize(flv));
    EXPECT_EQ(entry.EndedAt, must(platform::status(entry.Path)).modified);
    EXPECT_EQ(entry.Error, "Application stopped before finalization; original FLV preserved");
}

TEST_F(Engine, RefusesBadCommandsAndHandsOutStableSnapshots) {
    config.PollingEnabled = false;
    start();
    EXPECT_EQ(errorText(engine->Add("tiktok.com/@ALICE", "")), "this streamer is already in the list");
    EXPECT_EQ(errorText(engine->SetRecordingPaused("bob", true)), "streamer no longer exists");
    EXPECT_EQ(errorText(engine->RetryCheck("bob")), "enable monitoring in Settings before retrying");
    config.PostProcess = true;
    config.FFmpegArgs = "-y";
    EXPECT_THAT(errorText(engine->SaveConfig(config)), StartsWith("-y is not a supported output option"));
    EXPECT_FALSE(store->Config().PostProcess);

    ASSERT_TRUE(eventually([&] { return engine->SnapshotIfChanged()->QueueTargets == 1; }));
    const auto first = engine->SnapshotIfChanged();
    EXPECT_EQ(engine->SnapshotIfChanged(first), first);
    must(engine->Edit("alice", [](state::Streamer& streamer) { streamer.CustomName = "A"; }));
    EXPECT_EQ(engine->SnapshotIfChanged(first)->Rows.at(0).Streamer.DisplayName(), "A");
    EXPECT_THAT(internet.requests(), IsEmpty());
    EXPECT_EQ(monitor::EffectiveIntervals(config, 40).Normal, 80s);
}

class EngineProxies : public Engine, public testing::WithParamInterface<RealProxy::Kind> {};

TEST_P(EngineProxies, RecordsThroughTheProxyAndNeverAroundIt) {
    if (!RealProxy::available()) GTEST_SKIP();
    const RealProxy proxy(GetParam());
    harness::TikTok direct(internet, internet.direct_url());
    direct.go_live("alice", flv, {.ending = Ending::stall});
    services.endpoints = {internet.direct_url(), internet.direct_url()};
    config.Proxy = {true, proxy.url(), RealProxy::username, RealProxy::password};
    start();
    ASSERT_TRUE(eventually(saved(flv.size())));

    // The stand-in could be reached directly, so a request that arrives from now on has gone around the proxy.
    const std::size_t requests = internet.requests().size();
    config.Proxy.Password = "wrong-password";
    must(engine->SaveConfig(config));
    ASSERT_TRUE(passUntil(shows(Status::needsAttention)));
    EXPECT_TRUE(history().at(0).Finished());
    EXPECT_TRUE(contentsOf(history()[0].Path) == flv);
    EXPECT_THAT(lines("Could not complete").at(0).Details, StartsWith("the configured proxy connection failed"));
    EXPECT_FALSE(
        recording::Handle::Start({}, {.ID = "alice"}, {.Sources = {{direct.media_url("alice")}}}, config, clock));
    EXPECT_EQ(internet.requests().size(), requests);
    EXPECT_THAT(contentsOf(home / "reelwatch.log"), Not(HasSubstr("wrong-password")));
}

INSTANTIATE_TEST_SUITE_P(, EngineProxies, testing::Values(RealProxy::Kind::http, RealProxy::Kind::socks5));

}  // namespace
}  // namespace reelwatch
