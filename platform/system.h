#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/url.h"

// What the portable files of this folder need from each system's side. Not for use outside it.

namespace platform::system {

/// An encoding, under the names that the two systems know it by.
struct Encoding {
    const char* iconv_name;
    unsigned code_page;
};

/// UTF-8, with U+FFFD for what cannot be decoded. Nothing if the system lacks the encoding.
[[nodiscard]] std::optional<std::string> decode(std::string_view bytes, Encoding encoding);

/// The ASCII form of an international domain name, if it is a valid one.
[[nodiscard]] std::optional<std::string> domain_to_ascii(const std::string& domain);

/// Encrypts for the current user, and decrypts.
[[nodiscard]] Result<std::string> seal(std::string_view secret);
[[nodiscard]] Result<std::string> unseal(std::string_view sealed);

/// The proxy that the desktop's own settings choose for `url`; empty for none.
[[nodiscard]] std::string desktop_proxy(const Url& url);

/// Makes a write to a closed pipe or socket an error rather than the end of the process.
void survive_broken_pipes();

/// The program that `candidate` names, if the system can run it directly.
[[nodiscard]] std::optional<Path> as_executable(const Path& candidate);

/// What stands between the folders of `PATH`.
inline constexpr char list_separator = native_path_style == PathStyle::windows ? ';' : ':';

}  // namespace platform::system
