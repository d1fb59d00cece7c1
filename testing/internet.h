#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"
#include "platform/path.h"
#include "platform/time.h"

namespace harness {

struct Request {
    bool secure = false;  ///< Whether it came over TLS.
    std::string host;     ///< Without the port.
    std::string path;
    std::string query;  ///< As it was sent, without the "?".
    platform::Headers headers;
    int connection = 0;  ///< Equal for requests that shared a connection.
    platform::Instant arrived{};

    /// A query parameter, decoded.
    [[nodiscard]] std::optional<std::string> parameter(std::string_view name) const;
};

class Connection;

/// One request and the means to answer it. A handler has a thread to itself and may block; if it returns with a body
/// unfinished, the connection is closed, which the client sees as a cut.
class Exchange {
public:
    Exchange(Connection& connection, Request request, std::stop_token stop)
        : connection_(connection), request_(std::move(request)), stop_(std::move(stop)) {}

    [[nodiscard]] const Request& request() const { return request_; }
    /// Stops when the server does.
    [[nodiscard]] const std::stop_token& stop() const { return stop_; }

    /// Sends a whole reply.
    void reply(int status, std::string_view body = {}, const platform::Headers& headers = {});

    /// Begins a reply whose body follows in pieces.
    void begin(int status, const platform::Headers& headers = {});
    /// False once the client has gone.
    bool send(std::string_view bytes);
    /// Ends the body properly.
    void end();

    /// Breaks the connection with a TCP reset, once what was sent has been delivered.
    void reset();
    /// Sends nothing more, until the client gives up.
    void stall();

    [[nodiscard]] bool complete() const { return complete_; }

private:
    void send_head(int status, const platform::Headers& headers, std::string_view framing);

    Connection& connection_;
    Request request_;
    std::stop_token stop_;
    bool complete_ = false;
};

using Handler = std::function<void(Exchange&)>;

/// The whole internet, on one loopback port. It is an HTTP proxy that answers for every host itself, with certificates
/// from an authority of its own; and it speaks HTTPS and HTTP directly, as "localhost" or "127.0.0.1".
class Internet {
public:
    /// The one host for which it shows a certificate with the wrong name.
    static constexpr std::string_view impostor_host = "impostor.example";

    /// Port 0 takes a free one.
    explicit Internet(std::uint16_t port = 0);
    ~Internet();

    /// Answers requests to `host` ("*" for any) for `path`, which may end in "*". The newest route that fits wins, and
    /// without one the answer is 404. Whatever `handler` refers to must outlive this object, or be shared with it.
    void route(std::string host, std::string path, Handler handler);

    /// The requests so far whose path begins with `prefix`, oldest first.
    [[nodiscard]] std::vector<Request> requests(std::string_view prefix = {}) const;

    [[nodiscard]] std::uint16_t port() const;
    /// "http://127.0.0.1:port": for `https_proxy`, or for a proxy setting.
    [[nodiscard]] std::string proxy_url() const;
    /// "https://localhost:port": the way in without a proxy, or through a real one.
    [[nodiscard]] std::string direct_url() const;
    /// For `SSL_CERT_FILE`.
    [[nodiscard]] const platform::Path& authority_file() const;

private:
    class Server;
    std::unique_ptr<Server> server_;
};

/// A loopback port that nothing listened on a moment ago.
[[nodiscard]] std::uint16_t free_port();

/// A loopback port that takes connections, counts them and hangs up: a host that a program must not reach.
class Listener {
public:
    Listener();
    ~Listener();

    [[nodiscard]] std::uint16_t port() const;
    /// How many have connected so far.
    [[nodiscard]] int connections() const;

private:
    class Server;
    std::unique_ptr<Server> server_;
};

}  // namespace harness
