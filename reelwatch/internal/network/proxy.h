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
    /// Whose credentials are the user's latest, where both the fields and the address hold some.
    enum class Latest {
        fields,   ///< As the file holds them: an address with credentials is refused while the proxy is on, so only the
                  ///< fields were ever used.
        address,  ///< As the form gives them: the user typed into the address and then switched the proxy off.
    };
    /// Moves a user name and password written into the address of a proxy that is switched off, where they would be
    /// stored in the clear and the user could not see them, into their own fields. A proxy that is switched on is left
    /// for `Validate` to refuse.
    void SeparateCredentials(Latest latest);
    /// Where to connect; nothing if it is switched off.
    [[nodiscard]] fault::Result<std::optional<platform::Proxy>> proxyURL() const;

    bool operator==(const Config&) const = default;
};

}  // namespace reelwatch::network
