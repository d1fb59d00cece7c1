#include "testing/douyin.h"

#include <future>

#include "douyin/client.h"
#include "douyin/link.h"
#include "douyin/proxy.h"
#include "douyin/reply.h"
#include "home.h"
#include "testing/clock.h"

namespace reelkeeper {
namespace {

using harness::Douyin;
using harness::Exchange;

TEST(Link, YieldsTheFirstSegmentAfterTheLiveHost) {
    const std::string unreadable = "无法解析直播间ID，请输入 live.douyin.com 格式的链接";
    for (const auto& [link, expected] : std::vector<std::pair<std::string, std::string>>{
             {"\u3000https://live.douyin.com/123?from=share\n", "123"},
             {"看 live.douyin.com//1 2#x/abc", "1 2#x"},
             {"live.douyin.com/5live.douyin.com/6", "5"},
             {"https://v.douyin.com/AbC/", "暂不支持短链接，请复制完整的直播间链接 (live.douyin.com/...)"},
             {"https://live.douyin.com/?x=1", unreadable},
             {"LIVE.DOUYIN.COM/1", unreadable},
             {"123", unreadable}}) {
        const auto id = parse_room_id(link);
        EXPECT_EQ(id ? *id : id.error(), expected);
    }
}

TEST(ProxySetting, IsSpelledAsFfmpegNeedsItOrRefused) {
    for (const auto& [setting, url] : std::vector<std::pair<const char*, const char*>>{
             {"127.0.0.1:7890", "http://127.0.0.1:7890"},
             {"HTTP://u:p%40ss@Proxy/", "http://u:p%40ss@proxy:80"},
             {"socks5://[::1]", "http://[::1]:1080"},
             {"HTTPS://u:hunter2@h",
              "FFmpeg 不支持 HTTPS 代理，会绕过代理直连直播流，因此没有开始录制。"
              "请在设置中改用 HTTP 代理，代理地址填写为 主机:端口，例如 127.0.0.1:8080"},
             {"ftp://u:hunter2@h", "代理配置无效: unknown proxy scheme"}}) {
        const auto proxy = ffmpeg_proxy(setting);
        EXPECT_EQ(proxy ? proxy->value_or("none") : proxy.error(), url);
    }
    EXPECT_FALSE(must(ffmpeg_proxy("")));
    EXPECT_FALSE(must(read_proxy_setting("")));
}

TEST(Reply, OffersTheNearestQualityThatIsANetworkStream) {
    const std::string data = R"({"data":{"hd":{"main":{"flv":" ","hls":" http://h/hd.m3u8 "}}}})";
    const auto sdk = [](const Json& value) {
        return Json{{"live_core_sdk_data", {{"pull_data", {{"stream_data", value}}}}},
                    {"flv_pull_url", {{"HD1", "http://h/plain"}}}};
    };
    const auto flv = [](const Json& urls) { return Json{{"flv_pull_url", urls}}; };
    for (const auto& [streams, address] : std::vector<std::pair<Json, std::string>>{
             {sdk(data), "http://h/hd.m3u8"},
             {sdk(Json::parse(data)), "http://h/hd.m3u8"},
             {sdk("{broken"), "http://h/plain"},
             {flv({{"FULL_HD1", "http://h/up"}, {"SD1", "rtmp://h/low"}}), "rtmp://h/low"},
             {flv({{"ORIGIN", "http://h/top"}, {"FULL_HD1", "HTTPS://h/up"}}), "HTTPS://h/up"},
             {flv({{"HD1", "file:///etc/passwd"},
                   {"SD2", "concat:a|http://h"},
                   {"SD1", "ht\ttp://h/a"},
                   {"ORIGIN", "/etc/passwd"}}),
              ""},
             {nullptr, ""}}) {
        const Json reply{{"data", {{"data", Json::array({{{"status", 2}, {"stream_url", streams}}})}}}};
        EXPECT_EQ(must(parse_room_response(reply.dump(), "1", Quality::hd)).stream_url, address) << streams;
    }
}

TEST(Reply, OffersOnlyHttpStreamsThroughAProxy) {
    const auto chosen = [](const Json& urls, std::string_view proxy) {
        const Json reply{
            {"data", {{"data", Json::array({{{"status", 2}, {"stream_url", {{"flv_pull_url", urls}}}}})}}}};
        return must(parse_room_response(reply.dump(), "1", Quality::hd, stream_route(proxy))).stream_url;
    };
    const Json mixed{{"HD1", "rtmp://h/hd"}, {"SD2", "RTMPS://h/sd"}, {"FULL_HD1", "https://h/up"}};
    EXPECT_EQ(chosen(mixed, ""), "rtmp://h/hd");
    EXPECT_EQ(chosen(mixed, "127.0.0.1:7890"), "https://h/up");
    EXPECT_EQ(chosen({{"HD1", "rtmp://h/hd"}}, "127.0.0.1:7890"), "");
    EXPECT_FALSE(is_stream_address("rtmp://h/hd", StreamRoute::proxy));
}

TEST(Reply, IsReadStrictly) {
    const auto read = [](std::string_view body) { return parse_room_response(body, "1", Quality::origin); };
    const RoomInfo info = must(read(R"({"data":{"data":[{"status":4,"title":null,"cover":{"url_list":["c","d"]},)"
                                    R"("owner":{"nickname":" 甲","avatar_thumb":{"url_list":["a"]}}},{}]}})"));
    EXPECT_THAT((std::vector{info.anchor_name, info.cover_url, info.avatar_url, info.status_text}),
                ElementsAre(" 甲", "c", "a", "房间状态显示下播"));
    EXPECT_EQ(must(read(R"({"data":{"message":"room has finished"}})")).status_text, "room has finished 明确下播");
    EXPECT_EQ(error_of(read(R"({"data":{"data":[],"message":"room has finished"}})")),
              "API 返回的房间数据为空，直播间可能不存在");

    for (const std::string body :
         {R"({"data":{"message":"Room has finished"}})", R"({"data":{"data":[{"status":"2"}]}})",
          R"({"data":{"data":[{},{"status":2.0}]}})", R"({"data":{"data":[{},{"status":4,"status":2}]}})",
          R"({"data":{"data":[{"stream_url":1}]}})", "[]", ""})
        EXPECT_THAT(error_of(read(body)), testing::AllOf(StartsWith("解析 API 响应失败: "), EndsWith(body + ")")));
    const std::string hundred = platform::replace_all(std::string(100, '.'), ".", "字");
    EXPECT_THAT(error_of(read(hundred + "多")), EndsWith("(响应: " + hundred + ")"));
}

class Client : public InHome {
protected:
    void SetUp() override {
        logs.apply_log_settings({.api_log_enabled = true});
        douyin.set_room("1", {.live = true});
    }

    QueryResult<RoomInfo> query(std::string_view room = "1", const std::optional<QueryRecovery>& recovery = {}) {
        return client.query_room(Douyin::link(room), settings, QueryTrigger::refresh, {}, recovery);
    }

    std::string failure() {
        const auto result = query();
        return result ? "success" : result.error().message;
    }

    void answer_with(harness::Handler handler) { internet.route(Douyin::host, Douyin::api_path, std::move(handler)); }
    std::vector<Json> entries() { return json_lines(log_folder / "douyin-api.log"); }

    harness::Internet internet;
    harness::Online online{internet};
    Douyin douyin{internet};
    harness::TestClock clock;
    DiagnosticLogs logs{log_folder, clock};
    DouyinClient client{clock, logs};
    AppSettings settings;
};

TEST_F(Client, AsksLikeABrowserAndEscapesTheRoomId) {
    settings.cookie = " sessionid=s ;; TtWid = old; flag";
    douyin.set_room("a&b 中", {});
    const auto info = query("a&b 中#fragment");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->room_id, "a&b 中#fragment");

    const auto requests = internet.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_FALSE(requests[0].headers.first("Cookie"));
    EXPECT_TRUE(requests[1].secure);
    EXPECT_THAT(requests[1].query, EndsWith("&browser_version=120&web_rid=a%26b%20%E4%B8%AD"));
    EXPECT_EQ(requests[1].headers.first("Cookie"), "ttwid=1%7Cvisitor-1; sessionid=s; flag");
    EXPECT_EQ(requests[1].headers.first("Referer"), "https://live.douyin.com/");

    settings.cookie = "a=b\r\nX-Injected: 1";
    EXPECT_EQ(failure(), "构建 cookie 失败，可能包含非法字符");
}

TEST_F(Client, KeepsASessionForSixHoursAndOneProxy) {
    ASSERT_TRUE(query());
    clock.advance(6h - 1s);
    ASSERT_TRUE(query());
    EXPECT_EQ(douyin.sessions(), 1);
    clock.advance(1s);
    ASSERT_TRUE(query());
    EXPECT_EQ(douyin.sessions(), 2);
    settings.proxy = fmt::format("127.0.0.1:{}", internet.port());
    ASSERT_TRUE(query());
    EXPECT_EQ(douyin.sessions(), 3);
}

TEST_F(Client, RetriesOnceWithANewSessionIfTheOldIsRejected) {
    douyin.refuse(444);
    EXPECT_TRUE(query());
    EXPECT_EQ(douyin.sessions(), 2);
    const auto log = entries();
    ASSERT_EQ(log.size(), 2U);
    const auto gist = [](const Json& e) {
        return Json::array(
                   {e["attempt"], e["http_status"], e["result"], e["conclusion"], e["response_format"], e["source"]})
            .dump();
    };
    EXPECT_EQ(gist(log[0]), R"([1,444,"failed","检测失败","text","手动刷新"])");
    EXPECT_EQ(gist(log[1]), R"([2,200,"live","房间状态显示直播中","json","手动刷新"])");

    struct Refusal {
        int status, attempts;
        bool rate_limited;
        const char* message;
    };
    for (const Refusal& refusal :
         std::vector<Refusal>{{444, 2, true, "抖音 API 拒绝了当前会话: HTTP 444"},
                              {401, 2, false, "抖音 API 返回错误: HTTP 401 Unauthorized"},
                              {403, 2, true, "抖音 API 返回错误: HTTP 403 Forbidden"},
                              {429, 1, true, "抖音 API 返回错误: HTTP 429 Too Many Requests"},
                              {599, 1, false, "抖音 API 返回错误: HTTP 599 <unknown status code>"}}) {
        const int before = douyin.queries();
        douyin.refuse(refusal.status, 9);
        const auto result = query();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, refusal.message);
        EXPECT_EQ(result.error().rate_limited, refusal.rate_limited) << refusal.status;
        EXPECT_EQ(douyin.queries() - before, refusal.attempts) << refusal.status;
    }
}

TEST_F(Client, DoesNotRetryWithoutASession) {
    internet.route(Douyin::host, "/", [](Exchange& exchange) { exchange.reply(403); });
    EXPECT_EQ(failure(), "抖音 API 返回错误: HTTP 403 Forbidden");
    internet.route(Douyin::host, "/", [](Exchange& exchange) {
        exchange.reply(200, "", {{"Set-Cookie", "ttwid=; Path=/"}, {"Set-Cookie", "TTWID=1"}});
    });
    EXPECT_EQ(failure(), "无法获取 ttwid cookie，抖音可能更新了接口");
    EXPECT_EQ(internet.requests().size(), 2U);
    EXPECT_EQ(entries().back()["stage"], "session");
}

TEST_F(Client, SurvivesHostileReplies) {
    for (const auto& [body, start] :
         std::vector<std::pair<std::string, std::string>>{{std::string(9 << 20, ' '), "读取响应失败: "},
                                                          {std::string(200'000, '['), "解析 API 响应失败: "},
                                                          {"\xFF\x80<html>", "解析 API 响应失败: "}}) {
        answer_with([bytes = body](Exchange& exchange) { exchange.reply(200, bytes); });
        EXPECT_THAT(failure(), StartsWith(start));
    }
    answer_with([](Exchange& exchange) { exchange.begin(200); });
    EXPECT_THAT(failure(), StartsWith("读取响应失败: "));
    EXPECT_EQ(entries().size(), 4U);

    answer_with([](Exchange& exchange) {
        exchange.reply(200, "{\"data\":{\"data\":[{\"title\":\"\xD6\xD0\"}]}}",
                       {{"Content-Type", "text/x; charset=GBK"}});
    });
    EXPECT_EQ(query().value().room_title, "中");
}

TEST_F(Client, SendsNoCookieToAnotherHost) {
    answer_with([](Exchange& exchange) { exchange.reply(302, "", {{"Location", "https://other.example/away"}}); });
    EXPECT_FALSE(query());
    EXPECT_FALSE(internet.requests("/away").at(0).headers.first("Cookie"));
}

TEST_F(Client, RunsOneQueryAtATimeAndCutsOffThoseOfARecovery) {
    answer_with([](Exchange& exchange) { exchange.stall(); });
    std::stop_source cancel;
    const auto ask = [&](QueryRecovery recovery) {
        return std::async(std::launch::async, [=, this] { return query("1", recovery).error().message; });
    };

    auto running = ask({7, 8, 9, {}, clock.now() + 5s});
    EXPECT_TRUE(eventually([&] { return internet.requests(Douyin::api_path).size() == 1; }));
    auto waiting = ask({1, 2, 3, cancel.get_token(), clock.now() + 1h});
    EXPECT_TRUE(eventually([&] { return client.queued() == 2; }));
    cancel.request_stop();
    EXPECT_EQ(waiting.get(), "断流恢复已取消，请求未完成");
    clock.advance(5s);
    EXPECT_EQ(running.get(), "断流恢复已到截止时间，请求未完成");

    EXPECT_EQ(internet.requests(Douyin::api_path).size(), 1U);
    const auto log = entries();
    EXPECT_EQ(log.at(0)["stage"], "session_queue");
    EXPECT_EQ(log.at(1)["stage"], "request");
    EXPECT_EQ(log.at(1)["recovery_id"], 7);
}

TEST_F(Client, KeepsTheProxyPasswordOutOfItsErrors) {
    for (const std::string& proxy : {std::string("http://u:hunter2@h:99999"), std::string("gopher://u:hunter2@h"),
                                     fmt::format("u:hunter2@127.0.0.1:{}", harness::free_port())}) {
        settings.proxy = proxy;
        EXPECT_THAT(failure(), testing::AllOf(Not("success"), Not(HasSubstr("hunter2"))));
    }
}

}  // namespace
}  // namespace reelkeeper
