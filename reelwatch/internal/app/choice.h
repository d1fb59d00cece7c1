#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace reelwatch::app {

/// A value that the user can pick, with its English name.
template <class T>
struct choice {
    T value;
    std::string_view text;
};

template <class T>
using choices = std::vector<choice<T>>;

/// The place of `value` among `offered`, or -1.
template <class T>
[[nodiscard]] int indexOf(const choices<T>& offered, const T& value) {
    const auto found = std::ranges::find(offered, value, &choice<T>::value);
    return found == offered.end() ? -1 : static_cast<int>(found - offered.begin());
}

template <class T>
[[nodiscard]] std::string_view textOf(const choices<T>& offered, const T& value) {
    return offered.at(indexOf(offered, value)).text;
}

}  // namespace reelwatch::app
