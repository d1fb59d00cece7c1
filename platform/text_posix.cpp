#include <iconv.h>
#include <idn2.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/system.h"
#include "platform/task.h"
#include "platform/text.h"

namespace platform::system {

std::optional<std::string> decode(std::string_view bytes, Encoding encoding) {
    const iconv_t converter = ::iconv_open("UTF-8", encoding.iconv_name);
    if (reinterpret_cast<std::intptr_t>(converter) == -1) return std::nullopt;
    const OnExit close([&] { ::iconv_close(converter); });

    std::string text;
    char* next = const_cast<char*>(bytes.data());  // iconv only reads it.
    std::size_t left = bytes.size();
    // With no input, iconv gives up the character that it may have held back for a combining mark.
    const auto convert = [&](char** input) {
        std::array<char, 4096> block;
        char* end = block.data();
        std::size_t room = block.size();
        const bool fine =
            ::iconv(converter, input, &left, &end, &room) != static_cast<std::size_t>(-1) || errno == E2BIG;
        text.append(block.data(), end);
        return fine;
    };
    while (left > 0) {
        if (convert(&next)) continue;
        append_character(text, replacement_character);
        if (left > 0) ++next, --left;
    }
    convert(nullptr);
    return text;
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
    // The transitional rules let through the symbols that browsers accept and the strict ones do not.
    for (const int rules : {IDN2_NONTRANSITIONAL, IDN2_TRANSITIONAL}) {
        char* ascii = nullptr;
        const OnExit release([&] { ::idn2_free(ascii); });
        if (::idn2_to_ascii_8z(domain.c_str(), &ascii, IDN2_NFC_INPUT | rules) == IDN2_OK) return ascii;
    }
    return std::nullopt;
}

}  // namespace platform::system
