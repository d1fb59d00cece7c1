#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/io.h"
#include "platform/proxy.h"
#include "platform/url.h"

namespace platform {

struct Header {
    std::string name;
    std::string value;
};

/// Header lines in the order of sending. Names match in any letter case.
struct Headers : std::vector<Header> {
    using std::vector<Header>::vector;

    [[nodiscard]] std::optional<std::string> first(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> all(std::string_view name) const;
};

/// The standard phrase of a status code, such as "Not Found"; empty if it has none.
[[nodiscard]] std::string_view reason_phrase(int status);

/// Decides on a redirect, given its target and the number of requests made so far. An error ends the chain.
using RedirectRule = std::function<Result<void>(const Url& target, int requests)>;

/// Follows up to `count` redirects, wherever they lead.
[[nodiscard]] RedirectRule follow_redirects(int count);

struct HttpOptions {
    /// Carries every request; there is no falling back to a direct connection. Without one, the system's choice holds:
    /// `https_proxy` and its kin, then on Windows the Internet Settings.
    std::optional<Proxy> proxy{};
    RedirectRule redirects = follow_redirects(10);

    Duration connect_limit = std::chrono::seconds(30);  ///< Up to the end of the TLS handshake, in real time.
    std::optional<Duration> header_limit{};             ///< From sending a request to the end of the reply's head.
    std::optional<Duration> idle_limit{};               ///< For each read of the body.
    std::optional<Duration> total_limit{};              ///< For everything: redirects and the body too.
    Clock* clock = &Clock::system();                    ///< Measures the last three.
};

class ConnectionPool;
class HttpTransfer;

/// A reply whose head has arrived. Its body is read from the network as it is asked for, by one thread at a time.
///
/// Every byte that arrived is delivered before a failure is: `cut_off` for a body that ends early, `network` for a
/// reset, `timed_out`, `cancelled`. Destroying the response abandons the rest.
class HttpResponse final : public Reader {
public:
    HttpResponse(HttpResponse&&) noexcept;
    HttpResponse& operator=(HttpResponse&&) noexcept;
    ~HttpResponse() override;

    [[nodiscard]] int status() const;
    [[nodiscard]] const Headers& headers() const;
    /// Where the redirects ended.
    [[nodiscard]] const Url& url() const;
    [[nodiscard]] std::optional<std::int64_t> content_length() const;

    [[nodiscard]] Result<std::size_t> read(std::span<char> buffer) override;

private:
    friend class HttpClient;
    explicit HttpResponse(std::unique_ptr<HttpTransfer> transfer);
    std::unique_ptr<HttpTransfer> transfer_;
};

/// HTTP/1.1 with connection reuse, for any number of threads. Copies share their connections, and a response may
/// outlive its client.
///
/// Certificates are always verified, against `SSL_CERT_FILE` if that is set. No cookie is stored, and a Cookie or
/// Authorization header follows no redirect to another origin. No error text quotes a URL or a proxy's credentials.
class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});

    /// Sends a GET and returns when the head of the final reply is in, whatever its status; `read_all` then gives the
    /// whole body under a size limit. `stop` ends this wait and every later read. A header that holds CR, LF or NUL is
    /// refused as `invalid`.
    [[nodiscard]] Result<HttpResponse> get(std::string_view url, Headers headers = {}, std::stop_token stop = {}) const;

    void close_idle_connections() const;

private:
    HttpOptions options_;
    std::shared_ptr<ConnectionPool> pool_;
};

}  // namespace platform
