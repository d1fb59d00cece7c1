/*
 * Decodes documents in the encodings that browsers know. A byte-order mark decides first, then the
 * label, which is looked up among the UTF-16 names, the refused names and the table in turn; UTF-8
 * is the last resort. UTF-16 and x-user-defined are decoded here, while the encodings in the table
 * go to the system's decoder. `charset_of` supplies a label from a Content-Type value.
 */
#include "platform/charset.h"

#include <algorithm>
#include <bit>

#include "platform/system.h"
#include "platform/text.h"

namespace platform {
namespace {

// Ties one encoding, given by a name and a code page number, to its labels, which are separated by
// single spaces.
struct Charset {
    system::Encoding encoding;
    std::string_view labels;
};

constexpr std::string_view utf16le_labels = "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le";
constexpr std::string_view utf16be_labels = "unicodefffe utf-16be";
/// Encodings that the standard refuses to read, because markup can hide in them.
constexpr std::string_view refused_labels =
    "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement";

// Labels must be in lower case, since the name looked up is lowered first and then compared
// exactly. Some map to a larger encoding than they name, as in browsers: "gb2312" is read as
// GB18030, and "iso-8859-1" as CP1252.
constexpr Charset charsets[] = {
    {{"GB18030", 54936}, "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk gb18030"},
    {{"BIG5-HKSCS", 950}, "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {{"EUC-JP", 20932}, "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {{"ISO-2022-JP", 50220}, "csiso2022jp iso-2022-jp"},
    {{"CP932", 932}, "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {{"CP949", 949},
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {{"CP866", 866}, "866 cp866 csibm866 ibm866"},
    {{"ISO-8859-2", 28592},
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {{"ISO-8859-3", 28593},
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {{"ISO-8859-4", 28594},
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {{"ISO-8859-5", 28595},
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {{"ISO-8859-6", 28596},
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i "
     "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {{"ISO-8859-7", 28597},
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
     "iso_8859-7:1987 sun_eu_greek"},
    {{"ISO-8859-8", 28598},
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
     "iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical"},
    {{"ISO-8859-10", 28600}, "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {{"ISO-8859-13", 28603}, "iso-8859-13 iso8859-13 iso885913"},
    {{"ISO-8859-14", 28604}, "iso-8859-14 iso8859-14 iso885914"},
    {{"ISO-8859-15", 28605}, "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {{"ISO-8859-16", 28606}, "iso-8859-16"},
    {{"KOI8-R", 20866}, "cskoi8r koi koi8 koi8-r koi8_r"},
    {{"KOI8-RU", 21866}, "koi8-ru koi8-u"},
    {{"MACINTOSH", 10000}, "csmacintosh mac macintosh x-mac-roman"},
    {{"MAC-CYRILLIC", 10007}, "x-mac-cyrillic x-mac-ukrainian"},
    {{"CP874", 874}, "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {{"CP1250", 1250}, "cp1250 windows-1250 x-cp1250"},
    {{"CP1251", 1251}, "cp1251 windows-1251 x-cp1251"},
    {{"CP1252", 1252},
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
     "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {{"CP1253", 1253}, "cp1253 windows-1253 x-cp1253"},
    {{"CP1254", 1254},
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 windows-1254 "
     "x-cp1254"},
    {{"CP1255", 1255}, "cp1255 windows-1255 x-cp1255"},
    {{"CP1256", 1256}, "cp1256 windows-1256 x-cp1256"},
    {{"CP1257", 1257}, "cp1257 windows-1257 x-cp1257"},
    {{"CP1258", 1258}, "cp1258 windows-1258 x-cp1258"},
};

// Compares whole words, so "latin1" does not match inside "csisolatin1".
bool lists(std::string_view labels, std::string_view label) {
    return std::ranges::count(split(labels, ' '), label) > 0;
}

std::string decode_utf16(std::string_view bytes, std::endian order) {
    const auto unit_at = [&](std::size_t at) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return order == std::endian::big ? first << 8 | second : second << 8 | first;
    };
    std::string text;
    // Needs both bytes of a unit, so a last odd byte is left for the check after the loop. Writing
    // `at + 1` also avoids subtracting from a size of zero.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        char32_t character = unit_at(at);
        // A high surrogate is joined only if a complete low one follows; otherwise it goes on
        // alone and the next unit is read by itself.
        if ((character & 0xFC00) == 0xD800 && at + 3 < bytes.size() && (unit_at(at + 2) & 0xFC00) == 0xDC00) {
            at += 2;
            // Each half gives ten bits. For D83D DE00 they are 0x3D and 0x200, which make 0xF600,
            // and adding 0x10000 gives U+1F600.
            character = 0x10000 + ((character & 0x3FF) << 10 | (unit_at(at) & 0x3FF));
        }
        append_character(text, character);
    }
    if (bytes.size() % 2 != 0) append_character(text, replacement_character);
    return text;
}

std::string decode_user_defined(std::string_view bytes) {
    std::string text;
    // Bytes from 0x80 up move to the private use area: 0x80 becomes U+F780 and 0xFF becomes
    // U+F7FF. The original byte can thus be recovered from the character.
    for (const unsigned char byte : bytes) append_character(text, byte < 0x80 ? byte : 0xF700 + byte);
    return text;
}

}  // namespace

std::string decode_text(std::string_view bytes, std::string_view label) {
    // A mark outranks the label, and it is cut off so that it does not show up in the text.
    if (bytes.starts_with("\xEF\xBB\xBF")) return lossy_utf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), std::endian::little);
    if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), std::endian::big);
    // Must come before the labels, because a refused label would turn even an empty document into
    // U+FFFD.
    if (bytes.empty()) return {};

    const std::string name = ascii_lower(trim(label, " \t\n\f\r"));
    if (lists(utf16le_labels, name)) return decode_utf16(bytes, std::endian::little);
    if (lists(utf16be_labels, name)) return decode_utf16(bytes, std::endian::big);
    // The whole document becomes this one character, whatever its length.
    if (lists(refused_labels, name)) return "\uFFFD";
    if (name == "x-user-defined") return decode_user_defined(bytes);
    for (const Charset& charset : charsets) {
        if (!lists(charset.labels, name)) continue;
        // If the system cannot decode it, the search goes on and normally ends in the UTF-8
        // fallback below.
        if (auto text = system::decode(bytes, charset.encoding)) return *std::move(text);
    }
    // Labels for UTF-8 itself end here too, as do unknown and empty ones.
    return lossy_utf8(bytes);
}

std::string charset_of(std::string_view content_type) {
    constexpr std::string_view key = "charset=";
    // The first match wins, in any case and with or without quotes: `text/html; Charset="GBK"`
    // gives `GBK`. A space before the equals sign prevents a match.
    for (std::string_view parameter : split(content_type, ';')) {
        parameter = trim(parameter, " \t");
        if (equal_ignoring_ascii_case(parameter.substr(0, key.size()), key)) {
            return std::string(trim(parameter.substr(key.size()), "\""));
        }
    }
    return {};
}

}  // namespace platform
