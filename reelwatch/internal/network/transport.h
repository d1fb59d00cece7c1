#pragma once

#include <string_view>

#include "fault/error.h"
#include "fault/token.h"
#include "network/proxy.h"
#include "platform/http.h"

namespace reelwatch::network {

/// Marks the failure of a request that went to the user's proxy.
struct proxyFailure {};

/// An HTTP client that keeps to the user's proxy setting, for any number of threads. Copies share their connections.
class Transport {
public:
    /// A GET. With a proxy there is no direct connection, and a failure's details never name the proxy.
    [[nodiscard]] fault::Result<platform::HttpResponse> Get(std::string_view url, platform::Headers headers = {},
                                                            const fault::Token& token = {}) const;

    void CloseIdleConnections() const { http_.close_idle_connections(); }

private:
    friend fault::Result<Transport> NewTransport(const Config& proxy, platform::HttpOptions options);
    explicit Transport(const platform::HttpOptions& options) : http_(options), proxied_(options.proxy.has_value()) {}

    platform::HttpClient http_;
    bool proxied_;
};

/// Fails as `Validate` does. While the proxy is switched off, the system's choice of one holds.
[[nodiscard]] fault::Result<Transport> NewTransport(const Config& proxy, platform::HttpOptions options = {});

}  // namespace reelwatch::network
