/*
 * Drives HttpClient against an imitation internet that answers by route and records the requests
 * it receives. The fixture sets up the common routes, and tests add their own where they need
 * them; they then check the result, the recorded requests or both. Covered are connection reuse,
 * the ways a body ends, time limits and stops, redirects, refusals, proxies and a live stream.
 */
#include "platform/http.h"

#include "platform/crypto.h"
#include "platform/text.h"
#include "testing/clock.h"
#include "testing/proxies.h"
#include "testing/stream.h"
#include "testing/support.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using harness::Ending;
using harness::eventually;
using harness::Exchange;
using harness::kind_of;
using harness::must;
using harness::RealProxy;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

struct Received {
    std::string bytes;
    std::optional<ErrorKind> failure;
};

// Reads until a read fails or gives no bytes, and keeps what came before a failure. A failed read
// counts as zero through value_or, so both endings leave by the same return.
Received receive(Reader& body, std::size_t buffer_size = 50'000) {
    Received received;
    std::string buffer(buffer_size, '\0');
    while (true) {
        const auto count = body.read(buffer);
        received.failure = kind_of(count);
        if (count.value_or(0) == 0) return received;
        received.bytes.append(buffer, 0, *count);
    }
}

class Http : public testing::Test {
protected:
    Http() {
        // The two header names differ in case, so a lookup finds both values only if it ignores
        // case.
        internet.route("*", "/hello", [](Exchange& exchange) {
            exchange.reply(200, "hello", {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2; Path=/"}});
        });
        // The test chooses the target of the redirect through the url parameter.
        internet.route("*", "/to", [](Exchange& exchange) {
            exchange.reply(302, "moved", {{"Location", exchange.request().parameter("url").value()}});
        });
        // This route sends no head at all, while the next sends a head and then no body, so the
        // two waits can be tested apart.
        internet.route("*", "/silent", [](Exchange& exchange) { exchange.stall(); });
        internet.route("*", "/stalling", [](Exchange& exchange) {
            exchange.begin(200);
            exchange.stall();
        });
    }

    static Result<std::string> fetch(const HttpClient& client, std::string_view url, const Headers& headers = {},
                                     std::stop_token stop = {}) {
        TRY_ASSIGN(HttpResponse response, client.get(url, headers, std::move(stop)));
        return read_all(response);
    }

    harness::Internet internet;
    // Members are built in order and destroyed in reverse, so internet must be declared before
    // this.
    const harness::Online online{internet};
};

TEST_F(Http, GivesHeadAndBodyAndReusesTheConnection) {
    const HttpClient client;
    {
        // The inner scope ends this response before the next request, which leaves its connection
        // free to be used again.
        HttpResponse response = must(client.get("https://site.example/hello?a=%2F", {{"Referer", "me"}}));
        EXPECT_EQ(response.status(), 200);
        EXPECT_THAT(response.headers().all("Set-Cookie"), ElementsAre("a=1", "b=2; Path=/"));
        EXPECT_EQ(response.content_length(), 5);
        EXPECT_EQ(must(read_all(response, 5)), "hello");
    }
    EXPECT_EQ(must(client.get("https://site.example/missing")).status(), 404);
    // With the idle connection closed, the third request has to open a new one.
    client.close_idle_connections();
    HttpResponse third = must(client.get("https://site.example/hello"));
    EXPECT_EQ(kind_of(read_all(third, 4)), ErrorKind::too_large);

    const auto requests = internet.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].secure);
    EXPECT_EQ(requests[0].query, "a=%2F");
    EXPECT_EQ(requests[0].headers.first("Referer"), "me");
    // The first reply set two cookies, and the client must not send them back by itself.
    EXPECT_EQ(requests[1].headers.first("Cookie"), std::nullopt);
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_NE(requests[2].connection, requests[0].connection);
}

TEST_F(Http, DeliversEveryByteBeforeItReportsTheEnding) {
    // Random bytes reveal a loss, a repeat or a change of order. With the buffer of 11 bytes the
    // body takes more than 63,000 reads, so whatever the client holds between reads must come out
    // complete and in order.
    const std::string bytes = random_bytes(700'000);
    const struct {
        Ending ending;
        std::size_t buffer_size;
        testing::Matcher<std::optional<ErrorKind>> failure;
    } cases[] = {
        {Ending::clean, 128 * 1024, testing::Eq(std::nullopt)},
        {Ending::clean, 11, testing::Eq(std::nullopt)},
        {Ending::cut, 50'000, testing::AnyOf(ErrorKind::cut_off, ErrorKind::network)},
        {Ending::reset, 50'000, testing::AnyOf(ErrorKind::cut_off, ErrorKind::network)},
    };
    for (const auto& c : cases) {
        internet.route("*", "/live",
                       serving(std::make_shared<harness::Broadcast>(bytes, harness::Playback{.ending = c.ending})));
        HttpResponse response = must(HttpClient().get("https://media.example/live"));
        const Received received = receive(response, c.buffer_size);
        // Comparing to a bool keeps a failure from printing 700,000 bytes; it prints the length
        // instead.
        EXPECT_TRUE(received.bytes == bytes) << received.bytes.size();
        EXPECT_THAT(received.failure, c.failure);
    }
}

TEST_F(Http, EachTimeLimitEndsItsWait) {
    harness::TestClock clock;
    // The test clock gains a second for each pause of 5 ms, so a limit of 15 s is reached after 15
    // steps, or roughly 75 ms of real time.
    const std::jthread hurry([&](std::stop_token stop) {
        while (Clock::system().sleep_for(5ms, stop)) clock.advance(1s);
    });
    // The header limit meets a server that sends no head, and the idle limit one that falls quiet
    // after it. The total limit has to end both waits.
    const std::pair<HttpOptions, const char*> cases[] = {
        {{.header_limit = 15s, .clock = &clock}, "https://site.example/silent"},
        {{.idle_limit = 25s, .clock = &clock}, "https://site.example/stalling"},
        {{.total_limit = 15s, .clock = &clock}, "https://site.example/silent"},
        {{.total_limit = 60s, .clock = &clock}, "https://site.example/stalling"},
    };
    for (const auto& [options, url] : cases)
        EXPECT_EQ(kind_of(fetch(HttpClient(options), url)), ErrorKind::timed_out) << url;
}

TEST_F(Http, AStopEndsTheWaitForTheHeadAndForTheBody) {
    for (const std::string path : {"/silent", "/stalling"}) {
        std::stop_source user;
        // The stop waits until the server has recorded the request, so it interrupts an exchange
        // under way and not one that has yet to start.
        const std::jthread stopper([&] {
            EXPECT_TRUE(eventually([&] { return !internet.requests(path).empty(); }));
            user.request_stop();
        });
        EXPECT_EQ(kind_of(fetch(HttpClient(), "https://site.example" + path, {}, user.get_token())),
                  ErrorKind::cancelled);
    }
}

TEST_F(Http, ACookieFollowsNoRedirectToAnotherOrigin) {
    // An origin is scheme, host and port. The second target differs only in letter case and in
    // naming the default port 443, so the cookie stays; the third changes the host and the fourth
    // the scheme. In the last, a backslash counts as a slash, so the host is other.example, and
    // the path /@site.example/../hello comes down to /hello.
    const std::pair<const char*, bool> cases[] = {
        {"/hello", true},
        {"https://SITE.example:443/hello", true},
        {"//other.example/hello", false},
        {"http://site.example/hello", false},
        {R"(https://other.example\@site.example/../hello)", false},
    };
    for (const auto& [location, keeps_cookie] : cases) {
        const std::string url = "https://site.example/to?url=" + percent_encode(location);
        EXPECT_EQ(must(fetch(HttpClient(), url, {{"Cookie", "secret=1"}})), "hello") << location;
        EXPECT_EQ(internet.requests().back().headers.first("Cookie").has_value(), keeps_cookie) << location;
    }
}

TEST_F(Http, TheCallersRuleEndsAChainOfRedirects) {
    internet.route("*", "/loop", [](Exchange& exchange) { exchange.reply(307, "", {{"Location", "loop"}}); });
    EXPECT_EQ(kind_of(fetch(HttpClient({.redirects = follow_redirects(4)}), "https://site.example/loop")),
              ErrorKind::request);
    // The first request and the four redirects that the rule allows make five.
    EXPECT_EQ(internet.requests().size(), 5u);
    EXPECT_EQ(kind_of(fetch(HttpClient(), "https://site.example/to?url=file:///etc/passwd")), ErrorKind::request);
}

TEST_F(Http, RefusesWhatIsUnsafeBeforeSendingIt) {
    const HttpClient client;
    // A line break in a value could begin a header of its own. The explicit length of 3 keeps the
    // null and the b after it in the last string.
    for (const std::string& value : {std::string("a\r\nEvil: 1"), std::string("a\nb"), std::string("a\0b", 3)}) {
        EXPECT_EQ(kind_of(client.get("https://site.example/hello", {{"Cookie", value}})), ErrorKind::invalid);
    }
    EXPECT_EQ(kind_of(client.get("file:///etc/passwd")), ErrorKind::invalid);
    EXPECT_EQ(kind_of(client.get("https://" + std::string(harness::Internet::impostor_host) + "/hello")),
              ErrorKind::request);

    // The second internet has an authority of its own. Trusting that one instead leaves the
    // certificate of site.example without a known issuer.
    const harness::Internet stranger;
    const harness::ScopedVariable trust("SSL_CERT_FILE", stranger.authority_file().text());
    EXPECT_EQ(kind_of(HttpClient().get("https://site.example/hello")), ErrorKind::request);
    // Each refusal above must come before a request reaches the server.
    EXPECT_THAT(internet.requests(), testing::IsEmpty());
}

TEST_F(Http, AChosenProxyIsNeverBypassed) {
    const std::string url = internet.direct_url() + "/hello";
    // No proxy answers at this port, whereas the server can be reached directly, so a successful
    // fetch would show that the proxy had been bypassed.
    const std::string dead = "me:hush@127.0.0.1:" + std::to_string(harness::free_port());
    const harness::ScopedVariable systems("https_proxy", dead);
    EXPECT_EQ(kind_of(fetch(HttpClient(), url)), ErrorKind::network);

    // The exemption lifts the proxy taken from the environment, but not one given in the options,
    // as the next two fetches show.
    const harness::ScopedVariable exempt("no_proxy", "localhost");
    EXPECT_EQ(must(fetch(HttpClient(), url)), "hello");
    const auto refused = fetch(HttpClient({.proxy = must(Proxy::parse(dead))}), url);
    ASSERT_EQ(kind_of(refused), ErrorKind::network);
    EXPECT_THAT(refused.error().text(), Not(HasSubstr("hush")));
}

TEST_F(Http, SpeaksTlsToAProxyAndEncodesItsPassword) {
    // The password holds a percent sequence, a colon and an at sign, which would change it if it
    // were decoded or split on the way. The server must receive it exactly as written.
    const Proxy secure{Proxy::Protocol::https, "localhost", internet.port(), "me", "p%41:@ss"};
    const HttpClient client({.proxy = secure});
    EXPECT_EQ(must(fetch(client, "https://site.example/hello")), "hello");
    // A plain http request is handed to the proxy itself, not tunnelled as https is, so the
    // credentials appear among its recorded headers.
    EXPECT_EQ(must(fetch(client, "http://site.example/hello")), "hello");
    EXPECT_EQ(internet.requests().back().headers.first("Proxy-Authorization"), "Basic " + to_base64("me:p%41:@ss"));
}

TEST_F(Http, GoesThroughRealProxiesWithPasswords) {
    if (!RealProxy::available()) GTEST_SKIP() << "Wine cannot run the proxies as children";
    for (const auto kind : {RealProxy::Kind::http, RealProxy::Kind::socks5}) {
        const RealProxy server(kind);
        Proxy proxy = must(Proxy::parse(server.url()));
        proxy.username = RealProxy::username;
        proxy.password = RealProxy::password;
        EXPECT_EQ(must(fetch(HttpClient({.proxy = proxy}), internet.direct_url() + "/hello")), "hello");

        proxy.password = "wrong-hush";
        const auto refused = fetch(HttpClient({.proxy = proxy}), internet.direct_url() + "/hello");
        ASSERT_FALSE(refused);
        EXPECT_THAT(refused.error().text(), Not(HasSubstr("hush")));
    }
    // Each kind of proxy let one fetch through, and those with the wrong password never reached
    // the server.
    EXPECT_EQ(internet.requests().size(), 2u);
}

TEST_F(Http, ALiveStreamArrivesDecodableUntilItIsInterrupted) {
    const auto show = std::make_shared<harness::Broadcast>(harness::make_flv({.seconds = 2}),
                                                           harness::Playback{.speed = 20, .endless = true});
    internet.route("*", "/live.flv", serving(show));
    HttpResponse response = must(HttpClient().get("https://media.example/live.flv"));
    const std::jthread director([&] {
        // Waiting for more than three lengths of the recording means that the stream has begun
        // again several times before it is interrupted.
        EXPECT_TRUE(eventually([&] { return show->bytes_sent() > 3 * std::ssize(show->flv()); }));
        show->interrupt(Ending::clean);
    });
    const harness::Scratch folder;
    must(write_file(folder / "live.flv", must(read_all(response))));

    const harness::Decoded decoded = harness::decode(folder / "live.flv");
    EXPECT_EQ(decoded.errors, "");
    // Two seconds at 10 frames a second are 20 frames, so three passes give 60.
    EXPECT_GE(decoded.video_frames, 60);
    // Time has to run on from one pass to the next: 60 frames should last 6 s, give or take 0.6 s.
    // The sound may differ from the picture by a tenth.
    EXPECT_NEAR(decoded.video_seconds, decoded.video_frames / 10.0, decoded.video_frames / 100.0);
    EXPECT_NEAR(decoded.audio_seconds, decoded.video_seconds, decoded.video_seconds / 10);
}

}  // namespace
}  // namespace platform
