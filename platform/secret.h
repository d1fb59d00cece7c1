#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

/// The form in which a secret is stored: a mark, then Base64 that only the current user can open. Empty stays empty.
///
/// Windows' data protection does the work there; on Linux it is AES-GCM under a key in the user's configuration folder.
/// A key file that cannot be read, or is damaged, is an error that names it and says what to do.
[[nodiscard]] Result<std::string> protect_secret(std::string_view secret);

/// The secret behind a stored value. A value without the mark is plain, and returned as it is. One that this account
/// cannot open (another user's or another key's, or damaged) is an error that quotes no part of it.
[[nodiscard]] Result<std::string> unprotect_secret(std::string_view stored);

[[nodiscard]] bool is_protected(std::string_view stored);

/// A secret as a file holds it, kept beside the setting so that writing the file again loses nothing: a value that
/// this account cannot open is written back as it was until the user enters another.
struct StoredSecret {
    std::string stored;     ///< As the file holds it.
    std::string opened;     ///< What that opens to here.
    std::string problem{};  ///< Why it cannot be opened here, which leaves `opened` empty. Empty if it could be.

    [[nodiscard]] bool unopened() const { return !problem.empty(); }
    bool operator==(const StoredSecret&) const = default;
};

[[nodiscard]] StoredSecret open_secret(std::string stored);

/// What to store for `secret`, which a file held as `before`. An unchanged secret is stored as it was, and is
/// protected anew only if it was plain; so a secret that cannot be opened, and that reads as empty, stays as it was.
[[nodiscard]] Result<std::string> store_secret(std::string_view secret, const StoredSecret& before);

}  // namespace platform
