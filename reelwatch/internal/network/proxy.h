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
    /// Also refuses a password inside the address of a proxy that is switched off, which would be stored in the clear.
    [[nodiscard]] fault::Result<void> ValidateForSaving() const;
    /// Where to connect; nothing if it is switched off.
    [[nodiscard]] fault::Result<std::optional<platform::Proxy>> proxyURL() const;

    bool operator==(const Config&) const = default;
};

}  // namespace reelwatch::network
