#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace reelkeeper {

/// An enumeration beside which a function `words` gives the text of each value, in order.
template <class Enum>
concept Worded = std::is_enum_v<Enum> && requires(Enum value) {
    words(value);
};

template <class... Texts>
[[nodiscard]] constexpr auto word_table(Texts... texts) {
    return std::array<std::string_view, sizeof...(Texts)>{texts...};
}

template <Worded Enum>
[[nodiscard]] constexpr std::string_view word(Enum value) {
    return words(value)[static_cast<std::size_t>(value)];
}

template <Worded Enum>
[[nodiscard]] constexpr std::optional<Enum> parse_word(std::string_view text) {
    const auto table = words(Enum{});
    for (std::size_t index = 0; index < table.size(); ++index)
        if (table[index] == text) return static_cast<Enum>(index);
    return std::nullopt;
}

/// A word from the database. One that another version wrote equals no value of `Enum`, and is passed on unchanged.
template <Worded Enum>
struct StoredWord {
    std::string text;

    StoredWord(Enum value = {}) : text(word(value)) {}
    bool operator==(Enum value) const { return text == word(value); }
};

}  // namespace reelkeeper
