#include <future>

#include "platform/json.h"
#include "support.h"
#include "tiktok/client.h"
#include "tiktok/input.h"
#include "tiktok/media.h"

namespace reelwatch {
namespace {

using harness::Exchange;
using harness::TikTok;
using platform::Json;

const std::string session(32, 'a');

TEST(Input, ReadsNamesAndLinks) {
    for (const char* text : {" @Some.User ", "tiktok.com/@some.user", "www.tiktok.com/@some.user/live/?a=1",
                             "http://WWW.TikTok.com/%40some.user"}) {
        EXPECT_EQ(outcome(tiktok::ParseID(text)), "some.user") << text;
    }
    EXPECT_EQ(outcome(tiktok::ParseID("www.someone")), "www.someone");
    EXPECT_THAT(outcome(tiktok::ParseID("tiktok.com/@a/video/1")), HasSubstr("not a video or share link"));
    for (const char* text : {"https://tiktok.com:443/@a", "https://me@tiktok.com/@a", "www.example.com/@a"}) {
        EXPECT_THAT(outcome(tiktok::ParseID(text)), StartsWith("enter a TikTok username")) << text;
    }
    for (const char* text : {"@", ".a", "a.", "a..b", "a/b", "主播", "abcdefghijklmnopqrstuvwxy"}) {
        EXPECT_THAT(outcome(tiktok::ParseID(text)), StartsWith("TikTok usernames contain")) << text;
    }
}

TEST(Input, NormalisesCookies) {
    const std::pair<std::string, std::string> cases[] = {
        {" \t", ""},
        {session, "sessionid=" + session},
        {"COOKIE: b=1; sessionid=\"x\"; bad name=2; a=x y; b=2", "a=\"x y\"; b=2; sessionid=x"},
        {R"({"sid_tt": "x", "a": "1,2"})", "a=\"1,2\"; sid_tt=x"},
        {session + "a", "paste the 32-character sessionid cookie value from TikTok"},
        {"sessionid=a\nHost: x", "paste the sessionid value without line breaks"},
        {"msToken=1", "paste the sessionid cookie value from a signed-in TikTok account"},
        {R"({"sessionid": 1})", "cookie JSON must contain cookie names and string values"},
        {R"({"sessionid": "a;b"})", "invalid cookie name or value"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(tiktok::ParseCookie(text)), expected);
}

class Client : public OnlineTest {
protected:
    Client() { client.Configure("", 0s); }

    void answer(const char* path, int status, const std::string& body) {
        internet.route("*", path, [=](Exchange& exchange) { exchange.reply(status, body); });
    }

    tiktok::Lookup check() { return client.Check({}, "alice"); }

    tiktok::Client client{clock};
};

TEST_F(Client, FindsALiveStreamAndSendsTheSessionOnlyToTheAPI) {
    service.add_streamer("alice", "爱丽丝");
    service.go_live("alice", std::string("FLV\1\5\0\0\0\11\0\0\0\0rest", 17));
    client.Configure(session, 0s);
    const tiktok::Lookup found = client.Check({}, "@Alice");
    ASSERT_EQ(fault::Reason(found.Err), "");
    EXPECT_EQ(found.Stream.Name, "爱丽丝");
    EXPECT_EQ(must(platform::read_all(*must(tiktok::OpenFLVWithProxy({}, found.Stream.Sources, {}, clock)))).size(),
              17u);

    const auto requests = internet.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].host + "?" + requests[0].query, "www.tiktok.com?aid=1988&sourceType=54&uniqueId=alice");
    EXPECT_EQ(requests[0].headers.first("Cookie"), "sessionid=" + session);
    EXPECT_EQ(requests[1].headers.first("Cookie"), std::nullopt);
    EXPECT_EQ(requests[1].headers.first("Referer"), "https://www.tiktok.com/");
}

TEST_F(Client, MergesTheWebLookupWithItsFallback) {
    const std::string withheld = R"({"statusCode": 0, "data": {"liveRoom": {"status": 2}}})";
    const std::string live =
        R"({"status_code": 0, "data": {"status": 2, "stream_url": {"rtmp_pull_url": "https://a.example/a.flv"}}})";
    const std::string notLive = R"({"status_code": 30003})";
    const struct {
        std::pair<int, std::string> web;
        std::pair<int, std::string> fallback;
        bool live;
        fault::MaybeError error;
    } cases[] = {
        {{200, R"({"message": "user_not_found"})"}, {200, live}, false, tiktok::ErrAccountNotFound},
        {{200, R"({"STATUSCODE": 0, "data": {"user": {"nickname": "cut \ud83d"}, "liveRoom": {"status": 4}}})"},
         {200, live},
         false,
         {}},
        {{200, R"({"statusCode": 20003})"}, {200, notLive}, false, tiktok::ErrAccessRequired},
        {{200, withheld}, {200, live}, true, {}},
        {{200, withheld}, {200, notLive}, true, tiktok::ErrPlaybackWithheld},
        {{200, withheld}, {500, ""}, true, tiktok::ErrPlaybackWithheld},
        {{500, ""}, {200, notLive}, false, {}},
        {{403, ""}, {200, "<html>"}, false, tiktok::ErrAccessRequired},
        {{200, "<html>"}, {200, R"({"status_code": 0, "data": {"prompts": ""}})"}, false, tiktok::ErrAccessRequired},
        {{200, R"({"statusCode": "0"})"},
         {200, R"({"status_code": 0, "data": {"prompts": null}})"},
         false,
         tiktok::ErrUnexpectedResponse},
        {{200, withheld}, {429, ""}, true, tiktok::ErrRateLimited},
    };
    for (const auto& [web, fallback, isLive, error] : cases) {
        SCOPED_TRACE(web.second + " then " + fallback.second);
        answer(TikTok::web_lookup_path, web.first, web.second);
        answer(TikTok::fallback_path, fallback.first, fallback.second);
        const tiktok::Lookup found = check();
        EXPECT_EQ(found.Stream.Live, isLive);
        EXPECT_TRUE(error ? found.Err && found.Err->Is(*error) : !found.Err) << fault::Details(found.Err);
    }
}

TEST_F(Client, RanksTheUsableSources) {
    Json table;
    const auto offer = [&](const char* quality, const char* url, const char* parameters) {
        table["data"][quality]["main"] = {{"flv", url}, {"sdk_params", parameters}};
    };
    offer("hd", "https://a.example/hd.flv", R"({"resolution": "1280x720", "v_codec": "h264"})");
    offer("HD1", "https://a.example/huge.flv", R"({"resolution": "4611686018427387904X4"})");
    offer("origin", "https://a.example/origin.FLV?a", R"({"vbitrate": "much"})");
    offer("sd", "https://a.example/hd.flv", "");
    offer("ao", "https://a.example/audio.flv", "");
    offer("uhd", "http://a.example/plain.flv", "");
    offer("uhd_60", "https://me@a.example/credentials.flv", "");
    offer("ld", "https://a.example/other.mp4", "");
    Json reply{{"statusCode", 0}};
    reply["data"]["liveRoom"]["status"] = 2;
    reply["data"]["liveRoom"]["hevcStreamData"]["pull_data"]["stream_data"] = table.dump();
    answer(TikTok::web_lookup_path, 200, reply.dump());

    std::vector<std::string> ranked;
    for (const tiktok::Source& source : check().Stream.Sources) ranked.push_back(source.Quality + ":" + source.Codec);
    EXPECT_THAT(ranked, ElementsAre("origin:", "HD1:", "hd:h264"));
}

TEST_F(Client, WordsWhatWentWrong) {
    service.set_fallback_status(500);
    service.set_web_status(404);
    EXPECT_EQ(fault::Reason(check().Err), "TikTok refused the request (HTTP 404 Not Found)");
    answer(TikTok::web_lookup_path, 200, std::string(4 * 1024 * 1024 + 1, ' '));
    EXPECT_EQ(fault::Reason(check().Err), "TikTok's response exceeded the supported size");

    for (const std::string target : {"https://elsewhere.example/stolen", "http://www.tiktok.com/stolen", "?again"}) {
        internet.route("*", TikTok::web_lookup_path, [=](Exchange& exchange) {
            exchange.reply(302, "", {{"Location", target}});
        });
        EXPECT_EQ(fault::Reason(check().Err), "TikTok did not answer the request: the network request failed");
    }
    EXPECT_THAT(internet.requests("/stolen"), IsEmpty());
}

TEST_F(Client, SpacesRequestsEvenBehindAnAbandonedTurn) {
    service.add_streamer("alice", "Alice");
    client.Configure("", 2s);
    EXPECT_FALSE(check().Err);

    std::stop_source stop;
    auto second = std::async(std::launch::async, [&] { return client.Check(stop.get_token(), "alice"); });
    EXPECT_TRUE(eventually([&] { return clock.has_waiter(2s, 2s); }));
    stop.request_stop();
    EXPECT_EQ(fault::Reason(second.get().Err), "waiting for a turn in the TikTok request queue was interrupted");

    auto third = std::async(std::launch::async, [&] { return check(); });
    EXPECT_TRUE(eventually([&] { return clock.has_waiter(4s, 4s); }));
    EXPECT_EQ(service.lookups("alice"), 1);
    clock.advance(4s);
    EXPECT_FALSE(third.get().Err);

    const platform::Deadline expired(clock, 0s);
    platform::wait_for_stop(expired.token());
    EXPECT_THAT(fault::Reason(client.Check(expired, "alice").Err), HasSubstr("queue wait timed out"));
}

TEST_F(Client, SendsNothingForFiveMinutesAfterBeingLimited) {
    service.add_streamer("alice", "Alice");
    service.set_web_status(429);
    EXPECT_EQ(fault::Reason(check().Err), tiktok::ErrRateLimited.text());
    service.set_web_status(200);
    clock.advance(299s);
    EXPECT_EQ(fault::Reason(check().Err), tiktok::ErrRateLimited.text());
    EXPECT_EQ(internet.requests().size(), 1u);
    clock.advance(1s);
    EXPECT_FALSE(check().Err);
}

TEST_F(Client, TellsWhoseSessionItHas) {
    EXPECT_EQ(errorText(client.Account({})), tiktok::ErrAccessRequired.text());
    EXPECT_THAT(internet.requests(), IsEmpty());
    client.Configure(session, 0s);
    EXPECT_EQ(errorText(client.Account({})), tiktok::ErrSessionExpired.text());
    service.sign_in(session, "viewer", "");
    EXPECT_EQ(must(client.Account({})).Name, "viewer");
}

TEST_F(Client, TriesEachMediaSourceInTurn) {
    const std::string header("FLV\1\5\0\0\0\11\0\0\0\0", 13);
    answer("/good.flv", 200, header);
    answer("/short.flv", 200, header.substr(0, 11));
    answer("/version.flv", 200, "FLV\2" + header.substr(4));
    internet.route("*", "/plain.flv", [](Exchange& exchange) {
        exchange.reply(302, "", {{"Location", "http://a.example/good.flv"}});
    });
    const auto open = [&](std::vector<std::string> names) {
        std::vector<tiktok::Source> sources;
        for (const std::string& name : names) sources.push_back({"https://a.example/" + name});
        return errorText(tiktok::OpenFLVWithProxy({}, sources, {}, clock));
    };
    EXPECT_EQ(open({"missing.flv", "short.flv", "good.flv"}), "");
    EXPECT_EQ(open({"good.mp4"}), tiktok::ErrPlaybackWithheld.text());
    EXPECT_EQ(open({"short.flv", "missing.flv"}), "video CDN returned HTTP 404");
    EXPECT_EQ(open({"version.flv"}), "none of the tried video sources supplied a valid FLV stream header");
    EXPECT_THAT(open({"short.flv"}), HasSubstr("complete FLV header: the connection closed before more data arrived"));
    EXPECT_EQ(open({"plain.flv"}), "could not connect to TikTok's video server: the network request failed");
}

}  // namespace
}  // namespace reelwatch
