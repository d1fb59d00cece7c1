/*
 * Checks the handling of text and of what is stored as text: UTF-8 repair and cutting, character
 * sets, Base64, SHA-256, JSON and protected secrets. Two rules recur: bad bytes turn into
 * replacement characters without taking good ones along, and errors do not repeat the input, which
 * may hold a cookie. A stored secret is opened once and then handed back when saving, so an
 * unchanged one keeps its text.
 */
#include "platform/text.h"

#include "platform/charset.h"
#include "platform/crypto.h"
#include "platform/json.h"
#include "platform/secret.h"
#include "testing/support.h"

namespace platform {
namespace {

using namespace std::string_view_literals;
using harness::must;
using testing::HasSubstr;
using testing::Not;

TEST(Text, ReplacesEachBadSequenceOnce) {
    // A valid start that breaks off counts as one error, so E7 9B gives one mark. Bytes that can
    // never stand there count singly: ED A0 80, a surrogate, gives three.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a直😀", "a直😀"},
        {"\xE7\x9B!", "\uFFFD!"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", "\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90", "\uFFFD\uFFFD"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(lossy_utf8(bytes), text);
        EXPECT_EQ(is_utf8(bytes), bytes == text);
    }
}

TEST(Text, CutsAndTrimsOnCharacterBoundaries) {
    // The characters take 1, 3 and 4 bytes. Three bytes would cut 直, which ends at 4, and seven
    // would cut the emoji, which ends at 8.
    EXPECT_EQ(first_bytes("a直😀", 3), "a");
    EXPECT_EQ(first_bytes("a直😀", 7), "a直");
    EXPECT_EQ(last_bytes("a直😀", 6), "😀");
    EXPECT_EQ(last_bytes("a直😀", 7), "直😀");
    // Continuation bytes alone offer no boundary; the cut must then fall at the limit and not
    // search back to nothing.
    EXPECT_EQ(first_bytes("\x80\x80\x80\x80\x80", 4).size(), 4u);
    EXPECT_EQ(first_characters("a直😀", 2), "a直");
    // Unicode spaces are trimmed, but the zero-width space is not one and stays.
    EXPECT_EQ(trim("\u3000\u00A0 主 播\u200B\r\n\u2003"), "主 播\u200B");
    EXPECT_EQ(trim("à"), "à");  // Its last byte is that of a no-break space.
}

TEST(Text, DecodesByMarkThenLabelThenAsUtf8) {
    // A byte order mark beats the label, "latin1" is read as Windows-1252 (80 is €), and an
    // unknown label falls back to UTF-8. The `sv` literals keep their NUL bytes.
    const struct {
        std::string_view bytes, content_type, text;
    } cases[] = {
        {"\xD6\xB1\xB2\xA5", "text/html; Charset=\"GB2312\"", "直播"},
        {"\x80\xE9", "text/plain;charset=latin1", "€é"},
        {"\xEF\xBB\xBF直", "text/html; charset=gbk", "直"},
        {"\xFF\xFE\xF4\x76\x3D\xD8\x00\xDE\x00\xD8"sv, "", "直😀\uFFFD"},
        {"\x76\xF4\x00"sv, "a/b; charset=utf-16be", "直\uFFFD"},
        {"直\xFF", "a/b; charset=unheard-of", "直\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_text(c.bytes, charset_of(c.content_type)), c.text) << c.content_type;
}

TEST(Text, Base64AndSha256MatchTheirStandards) {
    for (const auto& [bytes, text] :
         {std::pair{"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}}) {
        EXPECT_EQ(to_base64(bytes), text);
        EXPECT_EQ(from_base64(text), bytes);
    }
    EXPECT_EQ(from_base64("Zg=!"), std::nullopt);

    Sha256 digest;
    // Feeding "a" and then "bc" must give the digest of "abc".
    digest.update("a");
    digest.update("bc");
    EXPECT_EQ(digest.finish(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Json, BadInputIsAnErrorThatQuotesNothing) {
    // Nesting this deep could exhaust the stack of a recursive parser, so it has to come back as
    // an error.
    const std::string deep(100'000, '[');
    for (const std::string_view text :
         {R"({"cookie":"hush)"sv, "[\"hush\xFF\"]"sv, "1e999"sv, "{}\0hush"sv, ""sv, std::string_view(deep)}) {
        const auto parsed = parse_json(text);
        ASSERT_FALSE(parsed);
        EXPECT_THAT(parsed.error().text(), Not(HasSubstr("hush")));
    }
    // The same brackets inside a string are no nesting. The escaped quote before them must not be
    // taken for the end of the string.
    EXPECT_TRUE(parse_json(R"(["\")" + deep + "\"]"));
    EXPECT_EQ(write_json(Json("cut \xE7\x9B")), "\"cut \uFFFD\"");
}

TEST(Secret, IsStoredUnreadablyAndComesBack) {
    const std::string secret = "sessionid=秘密";
    const std::string stored = must(protect_secret(secret));
    EXPECT_TRUE(is_protected(stored));
    // The part after the last colon is decoded first, as Base64 alone would also hide the word.
    EXPECT_THAT(from_base64(stored.substr(stored.rfind(':') + 1)).value(), Not(HasSubstr("sessionid")));
    // Protecting the same secret twice gives different texts, so stored values cannot be compared
    // to see whether secrets are equal.
    EXPECT_NE(must(protect_secret(secret)), stored);
    EXPECT_EQ(must(unprotect_secret(stored)), secret);
    // Text that was never protected passes through unchanged.
    EXPECT_EQ(must(unprotect_secret(secret)), secret);
    EXPECT_EQ(must(protect_secret("")), "");

    std::string damaged = stored;
    // Eight from the end lies before the last group of four, the only one with padding, so the
    // change alters a data byte and leaves valid Base64.
    char& digit = damaged[damaged.size() - 8];
    digit = digit == 'A' ? 'B' : 'A';
    // The second text is cut to four digits after the colon, which is three bytes.
    for (const std::string& unopenable : {damaged, stored.substr(0, stored.rfind(':') + 5)}) {
        const auto opened = unprotect_secret(unopenable);
        ASSERT_FALSE(opened);
        EXPECT_THAT(opened.error().text(), Not(HasSubstr(unopenable.substr(unopenable.rfind(':') + 1))));
    }
}

TEST(Secret, IsStoredAsItWasUntilItChanges) {
    const std::string stored = must(protect_secret("sessionid=1"));
    std::string damaged = stored;
    damaged[damaged.size() - 8] = damaged[damaged.size() - 8] == 'A' ? 'B' : 'A';

    const StoredSecret opened = open_secret(stored);
    EXPECT_EQ(opened, (StoredSecret{stored, "sessionid=1"}));
    // Since protecting again would give another text, equality shows that the old one was kept.
    EXPECT_EQ(must(store_secret("sessionid=1", opened)), stored);
    EXPECT_EQ(must(unprotect_secret(must(store_secret("sessionid=2", opened)))), "sessionid=2");
    EXPECT_EQ(must(store_secret("", opened)), "");

    const StoredSecret unopened = open_secret(damaged);
    EXPECT_TRUE(unopened.unopened());
    EXPECT_EQ(unopened.opened, "");
    // Here an empty value keeps the text, while for the opened secret above it clears it: a user
    // who sees an empty field has not deleted what could not be shown.
    EXPECT_EQ(must(store_secret("", unopened)), damaged);
    EXPECT_EQ(must(unprotect_secret(must(store_secret("sessionid=2", unopened)))), "sessionid=2");

    const StoredSecret plain = open_secret("sessionid=3");
    EXPECT_FALSE(plain.unopened());
    // A value stored in plain text is protected on saving, even when it has not changed.
    const std::string protected_now = must(store_secret("sessionid=3", plain));
    EXPECT_TRUE(is_protected(protected_now));
    EXPECT_EQ(must(unprotect_secret(protected_now)), "sessionid=3");
}

}  // namespace
}  // namespace platform
