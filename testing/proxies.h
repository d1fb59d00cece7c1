#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/process.h"

namespace harness {

/// A real proxy program on loopback that asks for a password. Reach the stand-in through it at `direct_url()`.
class RealProxy {
public:
    enum class Kind { http, socks5 };

    static constexpr const char* username = "viewer";
    static constexpr const char* password = "s3cret-pass";

    /// They are Linux programs, which a test under Wine cannot start.
    [[nodiscard]] static bool available();

    /// Returns once it accepts connections.
    explicit RealProxy(Kind kind);

    [[nodiscard]] std::uint16_t port() const { return port_; }
    /// Without the credentials.
    [[nodiscard]] std::string url() const;

private:
    Kind kind_;
    std::uint16_t port_ = 0;
    platform::Temporary folder_;
    std::optional<platform::Process> process_;
};

}  // namespace harness
