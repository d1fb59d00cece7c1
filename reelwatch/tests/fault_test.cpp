#include "network/transport.h"
#include "support.h"

namespace reelwatch {
namespace {

using fault::Error;
using platform::ErrorKind;

Error systemError(ErrorKind kind) {
    return platform::Error{kind, "low words"};
}

TEST(Fault, GivesTheUserOneLineAndTheLogTheWholeChain) {
    const Error denied = platform::Error{ErrorKind::denied, "Permission denied", "open", "/a/b"};
    const struct {
        Error error;
        std::string reason;
        std::string details;
    } cases[] = {
        {fault::Wrap("A", Error("B")), "A", "A: B"},
        {fault::Wrap("outer", fault::Action(fault::Wrap("inner", denied))), "inner",
         "outer: inner: open /a/b: Permission denied"},
        {denied, "the file operation failed: Permission denied", "open /a/b: Permission denied"},
        {fault::Annotate("saving: ", fault::Wrap("A", Error("B"))), "A", "saving: A: A: B"},
        {*fault::Join({Error("see https://x.example/?a=1"), {}, Error("two")}), "see [URL omitted]; two",
         "see [URL omitted]\ntwo"},
        {*fault::Join({systemError(ErrorKind::network), systemError(ErrorKind::cancelled)}),
         "the operation was canceled", "low words\nlow words"},
        {fault::Conceal("hidden", systemError(ErrorKind::timed_out)), "the operation timed out", "hidden"},
    };
    for (const auto& [error, reason, details] : cases) {
        EXPECT_EQ(fault::Reason(error), reason);
        EXPECT_EQ(fault::Details(error), details);
    }
    EXPECT_TRUE(fault::RequiresAction(cases[1].error));
    EXPECT_FALSE(fault::RequiresAction(cases[0].error));
    EXPECT_FALSE(Error("same").Is(Error("same")));
}

TEST(Fault, RedactsAddressesAndSessionCookies) {
    EXPECT_EQ(fault::Redact("lang=en; SESSIONID = abc; msToken=x\xFFy tail"),
              "lang=en; SESSIONID=[omitted]; msToken=[omitted] tail");
    EXPECT_EQ(fault::Redact("via 'SOCKS5H://me:密码@host:1' failed"), "via '[URL omitted]' failed");
}

TEST(Proxy, NamesTheFirstMistake) {
    const std::pair<network::Config, std::string> cases[] = {
        {{false, "nonsense"}, ""},
        {{true, " HTTPS://127.0.0.1:65535/ "}, ""},
        {{true, "socks5h://[::1]:1080", "a:b", std::string(255, 'p')}, ""},
        {{true, ""}, "enter a proxy URL"},
        {{true, "127.0.0.1:8080"}, "enter a proxy URL"},
        {{true, "http://:80"}, "enter a proxy URL"},
        {{true, "socks4://127.0.0.1:1080"}, "proxy URL must start with"},
        {{true, "http://me@127.0.0.1:1"}, "enter proxy credentials"},
        {{true, "http://127.0.0.1:1/path"}, "proxy URL must contain only"},
        {{true, "http://127.0.0.1:1/?"}, "proxy URL must contain only"},
        {{true, "http://[::1]"}, "include the port"},
        {{true, "http://127.0.0.1:0"}, "proxy port must be"},
        {{true, "http://127.0.0.1:65536"}, "proxy port must be"},
        {{true, "http://h:1", "", "secret"}, "enter a proxy username"},
        {{true, "http://h:1", "a:b"}, "HTTP proxy usernames"},
        {{true, "http://h:1", "a", "b\n"}, "proxy credentials cannot"},
        {{true, "socks5://h:1", std::string(256, 'u')}, "SOCKS5 username"},
    };
    for (const auto& [proxy, start] : cases) {
        const std::string text = errorText(proxy.Validate());
        EXPECT_TRUE(start.empty() ? text.empty() : text.starts_with(start)) << proxy.URL << ": " << text;
    }
}

}  // namespace
}  // namespace reelwatch
