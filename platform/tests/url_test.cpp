#include "platform/url.h"

#include "platform/proxy.h"
#include "testing/support.h"

namespace platform {
namespace {

TEST(Url, IsWrittenSoThatItCanBeReadOnlyOneWay) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(https://a.example\@b.example/)", "https://a.example/@b.example/"},
        {" HTTPS://U:p@ss@直播.中国:443?sign=a%2Fb+c=&d e#f ",
         "https://U:p%40ss@xn--z6ut02b.xn--fiqs8s:443/?sign=a%2Fb+c=&d%20e#f"},
        {"rtmp://Host/直", "rtmp://Host/%E7%9B%B4"},
        {"concat:a|b", "concat:a|b"},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(Url::parse(text).value().text(), written);
    EXPECT_EQ(percent_encode("a&b=直~ %"), "a%26b%3D%E7%9B%B4~%20%25");
    EXPECT_EQ(percent_decode("%41%zz%4"), "A%zz%4");
}

TEST(Proxy, ReadsTheUsualSpellingsAndQuotesNone) {
    EXPECT_EQ(harness::must(Proxy::parse("localhost:8080")).address(), "http://localhost:8080");
    const Proxy socks = harness::must(Proxy::parse("SOCKS5://me:p%40ss@[::1]"));
    EXPECT_EQ(socks.address(), "socks5h://[::1]:1080");
    EXPECT_EQ(socks.password, "p@ss");
    for (const char* text : {"ftp://me:hush@host", "http://me:hush@", "me:hush@host:port"}) {
        EXPECT_THAT(Proxy::parse(text).error().text(), testing::Not(testing::HasSubstr("hush")));
    }
}

TEST(Proxy, FollowsTheInternetSettings) {
    const Url url = Url::parse("https://live.site.example/").value();
    const struct {
        const char *servers, *exceptions, *chosen;
    } cases[] = {
        {"a:1", "<local>;10.*;site.example", "a:1"},
        {"a:1", "other; *.SITE.*", ""},
        {"http=a:1;https=b:2;socks=c:3", "", "b:2"},
        {"socks=c:3;http=a:1", "", "socks5://c:3"},
        {"http=a:1", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(internet_settings_proxy(url, c.servers, c.exceptions), c.chosen) << c.servers;
    EXPECT_EQ(internet_settings_proxy(Url::parse("http://nas/").value(), "a:1", "<local>"), "");
}

}  // namespace
}  // namespace platform
