/*
 * Checks behaviour that rests on Linux: the key file behind stored secrets, symbolic links, a full
 * device, time zone rules, and the URL parser measured against Node. Scoped variables point the
 * configuration folder and the time zone at values of the test, so the user's own key is not
 * touched. Changing XDG_CONFIG_HOME is how a test plays another user. The URL test needs `node` on
 * the PATH.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/charset.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/secret.h"
#include "platform/url.h"
#include "testing/support.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using harness::must;
using testing::AllOf;
using testing::HasSubstr;

// Keeps only the read, write and execute bits. If `stat` fails, the zeroed structure gives 0,
// which does not pass for 0600.
unsigned rights_of(const Path& path) {
    struct stat info {};
    ::stat(path.text().c_str(), &info);
    return info.st_mode & 0777;
}

TEST(Linux, ASecretOpensOnlyWithItsUsersPrivateKey) {
    const harness::Scratch first;
    const harness::Scratch second;
    const harness::ScopedVariable as_first("XDG_CONFIG_HOME", first.path().text());
    const std::string stored = must(protect_secret("cookie"));
    // Protecting the first secret creates the key, so it is the one file below the new folder.
    const auto files = harness::files_under(first.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(rights_of(files[0]), 0600u);

    // The second user has no key at first, and then, after protecting something, a key that does
    // not fit. The stored text must stay closed in both states.
    const harness::ScopedVariable as_second("XDG_CONFIG_HOME", second.path().text());
    EXPECT_EQ(harness::kind_of(unprotect_secret(stored)), ErrorKind::denied);
    must(protect_secret("another"));
    const StoredSecret kept = open_secret(stored);
    EXPECT_TRUE(kept.unopened());
    EXPECT_EQ(kept.opened, "");
    // For a secret that could not be opened, an empty value means "unchanged", so the old text
    // survives. A new value replaces it under the present key.
    EXPECT_EQ(must(store_secret("", kept)), stored);
    EXPECT_NE(must(store_secret("new", kept)), stored);
}

TEST(Linux, ADamagedKeyFileIsNamedAndKeepsWhatItCannotOpen) {
    const harness::Scratch home;
    const harness::ScopedVariable as_user("XDG_CONFIG_HOME", home.path().text());
    const std::string stored = must(protect_secret("cookie"));
    const Path key = harness::files_under(home.path()).at(0);
    // The key is damaged in two ways: first its content is too short, then a folder stands in its
    // place.
    for (const bool as_folder : {false, true}) {
        // Removes the real key in the first round and the short file in the second.
        must(remove_tree(key));
        if (as_folder) {
            must(create_folders(key));
        } else {
            must(write_file(key, "short"));
        }
        // Protecting must fail too. A fresh key written over the damaged one would end the chance
        // of restoring it and opening older secrets.
        for (const Error& error : {unprotect_secret(stored).error(), protect_secret("new").error()}) {
            EXPECT_THAT(error.text(), AllOf(HasSubstr(key.text()), HasSubstr("restore the key file"))) << as_folder;
        }
        const StoredSecret kept = open_secret(stored);
        EXPECT_THAT(kept.problem, HasSubstr(key.text()));
        EXPECT_EQ(must(store_secret("", kept)), stored);
        // With no usable key a new value cannot be protected, so storing it is an error rather
        // than a fall back to plain text.
        EXPECT_FALSE(store_secret("new", kept));
    }
}

TEST(Linux, LinksAreNeitherWrittenThroughNorFollowedByARemoval) {
    const harness::Scratch folder;
    must(create_folders(folder / "work"));
    must(write_file(folder / "precious", "bytes"));
    // Link targets count from the link's own folder, so "up" leads to the scratch folder. A
    // removal that followed it would delete "precious".
    ASSERT_EQ(::symlink("..", (folder / "work/up").text().c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder / "work/dangling").text().c_str()), 0);

    EXPECT_EQ(must(link_status(folder / "work/up")).type, FileType::link);
    // The link leads to nothing, but its name is taken. Opening through it would create "nowhere"
    // instead of failing.
    EXPECT_EQ(harness::kind_of(File::open(folder / "work/dangling", File::Mode::create_new)), ErrorKind::exists);
    must(remove_tree(folder / "work"));
    EXPECT_THAT(harness::files_under(folder.path()), testing::ElementsAre(folder / "precious"));
}

TEST(Linux, AFullPathIsTheOneThatTheSystemFollows) {
    const harness::Scratch folder;
    must(create_folders(folder / "real/inner"));
    must(write_file(folder / "real/file", "bytes"));
    // The system resolves "link/../file" to "real/file"; by the text alone it would be "file" in
    // the scratch folder, which does not exist.
    ASSERT_EQ(::symlink((folder / "real/inner").text().c_str(), (folder / "link").text().c_str()), 0);
    // After the link, ".." leads to the folder above the one that the link leads to, which the text does not show.
    EXPECT_EQ(full_path(folder / "link/../file"), must(canonical(folder / "real/file")));
    // A path that does not exist cannot be resolved, so it is only made absolute.
    EXPECT_EQ(full_path("no such file"), must(absolute("no such file")));
}

TEST(Linux, DecodingGoesOnAfterABadByte) {
    // 0xFF starts no GBK character and gives one replacement, D6 B1 is 直, and the last D6 lacks
    // its second byte. The bad byte must not swallow the good pair after it.
    EXPECT_EQ(decode_text("a\xFF\xD6\xB1\xD6", "gbk"), "a\uFFFD直\uFFFD");
}

TEST(Linux, AFullDiskIsToldFromOtherFailures) {
    // Linux fails every write to this device with "no space left", so no disk has to be filled.
    EXPECT_EQ(harness::kind_of(write_file("/dev/full", "bytes")), ErrorKind::no_space);
}

TEST(Linux, LocalTimeFollowsDaylightSaving) {
    // The rule is spelled out, so no zone database is needed: summer time runs from the second
    // Sunday in March to the first in November.
    const harness::ScopedVariable zone("TZ", "EST5EDT,M3.2.0,M11.1.0");
    // Clocks went from 02:00 to 03:00 that night, so 02:30 never existed.
    EXPECT_EQ(from_local({2024, 3, 10, 2, 30, 0}), std::nullopt);
    // 01:30 came twice that night. The earlier one, still in summer time at -04:00, is chosen, and
    // an hour later the clock reads the same at -05:00.
    const Time repeated = from_local({2024, 11, 3, 1, 30, 0}).value();
    EXPECT_EQ(format_rfc3339(repeated, {.zone = Rfc3339::Zone::local}), "2024-11-03T01:30:00-04:00");
    EXPECT_EQ(format_rfc3339(repeated + 1h, {.zone = Rfc3339::Zone::local}), "2024-11-03T01:30:00-05:00");
}

TEST(Linux, UrlsLeadWhereNodeSaysTheyDo) {
    // Each scheme is combined with each user, host and ending: 8 * 5 * 43 * 8 = 13760 texts.
    const char* schemes[] = {"https://", "HTTP:", " ws:\\\\/", "rtmp://", "a+b:/", "file://", "://", "1a://"};
    const char* users[] = {"", "u:p@", "a@b@", "a.example\\@", "@"};
    const char* hosts[] = {"",
                           "Live.Example",
                           "a..b.",
                           "a b",
                           "a%2Eb",
                           "a%zz",
                           "a%00",
                           "a\tb",
                           "a_b",
                           "a^b",
                           "a|b",
                           "localhost",
                           "c:",
                           "直播.中国",
                           "ＡＢ。com",
                           "faß.de",
                           "☃.net",
                           "xn--fiqs8s",
                           "127.1",
                           "0x7F.0.0.1",
                           "017.1.1.1",
                           "09.1.1.1",
                           "1.2.3.4.",
                           "1.2.3.4.5",
                           "256.1.1.1",
                           "4294967295",
                           "4294967296",
                           "a.1",
                           "1.a",
                           "0x",
                           "1..2",
                           "99999999999999999999999",
                           "[::1]",
                           "[1:0:0:2:0:0:0:3]",
                           "[1:2:3:4:5:6:7::]",
                           "[::FFFF:1.2.3.4]",
                           "[::1.2.3.04]",
                           "[1::2::3]",
                           "[1:2]",
                           "[::12345]",
                           "[:::]",
                           "[::",
                           "[::]x"};
    const char* endings[] = {"", ":80/a?b#c", ":", ":65536", ":8x/", "?@x", "#@x", "\\x"};

    Json texts = Json::array();
    // The copy into a `std::string` is what lets `+` join the pieces; two `const char*` cannot be
    // added.
    for (const std::string scheme : schemes) {
        for (const char* user : users) {
            for (const char* host : hosts) {
                for (const char* ending : endings) texts.push_back(scheme + user + host + ending);
            }
        }
    }
    const harness::Scratch folder;
    // The texts go through a file, as together they are too long for one argument. The ".json"
    // ending makes `require` parse it.
    must(write_file(folder / "texts.json", write_json(texts)));
    // With "-e" there is no script path, so the first extra argument is `process.argv[1]`. A URL
    // that Node rejects becomes "invalid", which keeps both lists in step.
    const Finished node = must(run({"node",
                                    {"-e", R"(console.log(JSON.stringify(require(process.argv[1]).map(text => {
                                           try { const url = new URL(text); return url.protocol + url.hostname }
                                           catch { return "invalid" } }))))",
                                     (folder / "texts.json").text()}}));
    const Json expected = must(parse_json(node.output));

    for (std::size_t at = 0; at < texts.size(); ++at) {
        const auto url = Url::parse(texts[at].get<std::string>());
        // Node's `protocol` already ends in a colon and its `hostname` is empty where there is
        // none, so the left side is built to match.
        ASSERT_EQ(url ? url->scheme + ":" + url->host.value_or("") : "invalid", expected.at(at).get<std::string>())
            << texts[at];
    }
}

}  // namespace
}  // namespace platform
