#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

/// The form in which a secret is stored: a mark, then Base64 that only the current user can open. Empty stays empty.
///
/// Windows' data protection does the work there; on Linux it is AES-GCM under a key in the user's configuration folder.
[[nodiscard]] Result<std::string> protect_secret(std::string_view secret);

/// The secret behind a stored value. A value without the mark is plain, and returned as it is. One that cannot be
/// opened, because it is damaged or another user's, reads as empty.
[[nodiscard]] std::string unprotect_secret(std::string_view stored);

[[nodiscard]] bool is_protected(std::string_view stored);

}  // namespace platform
