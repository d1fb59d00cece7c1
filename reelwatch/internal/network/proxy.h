#pragma once

#include <optional>
#include <string>

#include "fault/error.h"
#include "platform/http.h"

namespace reelwatch::network {

/// The user's proxy setting.
struct Config {
    bool Enabled = false;
    std::string URL{};  ///< Scheme, host and port only.
    std::string Username{};
    std::string Password{};  ///< A secret: never log or show it.

    /// One message for each mistake. A proxy that is switched off has none.
    [[nodiscard]] fault::Result<void> Validate() const;
    /// Moves a user name and password written into the address of a proxy that is switched off, where they would be
    /// stored in the clear and the user could not see them, into their own fields. Fields that hold credentials
    /// already keep them, and those of the address are dropped: only the fields were ever used. A proxy that is
    /// switched on is left for `Validate` to refuse.
    void SeparateCredentials();
    /// Where to connect; nothing if it is switched off.
    [[nodiscard]] fault::Result<std::optional<platform::Proxy>> proxyURL() const;

    bool operator==(const Config&) const = default;
};

}  // namespace reelwatch::network
