#include "testing/internet.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/text.h"
#include "testing/connection.h"
#include "testing/must.h"

namespace harness {
namespace {

constexpr char tls_handshake_byte = 0x16;

struct Route {
    std::string host;
    std::string path;
    std::shared_ptr<Handler> handler;

    [[nodiscard]] bool fits(const Request& request) const {
        if (host != "*" && host != request.host) return false;
        return path.ends_with('*') ? request.path.starts_with(path.substr(0, path.size() - 1)) : request.path == path;
    }
};

struct Head {
    std::string method;
    std::string target;
    platform::Headers headers;
};

std::optional<Head> read_head(platform::LineReader& lines) {
    const auto next = [&] { return lines.next().value_or(std::nullopt); };
    const std::string first = next().value_or("");
    const auto words = platform::split(first, ' ');
    if (words.size() != 3) return std::nullopt;

    Head head{std::string(words[0]), std::string(words[1]), {}};
    while (const auto line = next()) {
        if (line->empty()) return head;
        const std::size_t colon = line->find(':');
        head.headers.push_back({line->substr(0, colon), std::string(platform::trim(line->substr(colon + 1)))});
    }
    return std::nullopt;
}

std::string without_port(const std::string& authority) {
    return authority.substr(0, authority.rfind(':'));
}

Request request_from(Head head, bool secure, int connection) {
    std::string_view target = head.target;
    // A proxy is sent the whole URL.
    if (target.starts_with("http://")) target.remove_prefix(std::min(target.find('/', 7), target.size()));
    const std::size_t mark = target.find('?');
    return {.secure = secure,
            .host = without_port(head.headers.first("Host").value_or("")),
            .path = std::string(target.substr(0, mark)),
            .query = std::string(mark == std::string_view::npos ? "" : target.substr(mark + 1)),
            .headers = std::move(head.headers),
            .connection = connection,
            .arrived = platform::Clock::system().now()};
}

}  // namespace

std::optional<std::string> Request::parameter(std::string_view name) const {
    for (const std::string_view pair : platform::split(query, '&')) {
        const std::size_t sign = std::min(pair.find('='), pair.size());
        if (pair.substr(0, sign) != name) continue;
        return platform::percent_decode(platform::replace_all(pair.substr(std::min(sign + 1, pair.size())), "+", " "));
    }
    return std::nullopt;
}

void Exchange::send_head(int status, const platform::Headers& headers, std::string_view framing) {
    std::string head = fmt::format("HTTP/1.1 {} {}\r\n", status, platform::reason_phrase(status));
    for (const auto& [name, value] : headers) head += fmt::format("{}: {}\r\n", name, value);
    connection_.write(fmt::format("{}{}\r\n\r\n", head, framing));
}

void Exchange::reply(int status, std::string_view body, const platform::Headers& headers) {
    send_head(status, headers, fmt::format("Content-Length: {}", body.size()));
    complete_ = connection_.write(body);
}

void Exchange::begin(int status, const platform::Headers& headers) {
    send_head(status, headers, "Transfer-Encoding: chunked");
}

bool Exchange::send(std::string_view bytes) {
    return bytes.empty() || connection_.write(fmt::format("{:x}\r\n{}\r\n", bytes.size(), bytes));
}

void Exchange::end() {
    complete_ = connection_.write("0\r\n\r\n");
}

void Exchange::reset() {
    connection_.socket().prepare_reset(stop_);
    complete_ = false;
}

void Exchange::stall() {
    (void)platform::read_tail(connection_, 0);
}

class Internet::Server {
public:
    explicit Server(std::uint16_t wanted_port) : listener_(Socket::listen(wanted_port)) {
        must(platform::write_file(authority_file, authority_.pem()));
        must(tasks_.spawn([this](std::stop_token stop) { accept_connections(stop); }));
    }

    [[nodiscard]] std::uint16_t port() const { return listener_.port(); }

    platform::Guarded<std::vector<Route>> routes;
    platform::Guarded<std::vector<Request>> requests;
    const platform::Temporary folder = must(platform::Temporary::folder(platform::temp_folder(), "stand-in-"));
    const platform::Path authority_file = folder.path() / "authority.pem";

private:
    void accept_connections(const std::stop_token& stop) {
        const std::stop_callback wake(stop, [this] { (void)Socket::connect(port()); });
        for (int number = 1; !stop.stop_requested(); ++number) {
            if (auto socket = listener_.accept()) {
                must(tasks_.spawn([this, number, socket = *std::move(socket)](std::stop_token ending) {
                    const std::stop_callback hang_up(ending, [&] { socket.shut_down(); });
                    serve(socket, number, ending);
                }));
            }
        }
    }

    void serve(const Socket& socket, int number, const std::stop_token& stop) {
        Connection connection(socket);
        if (socket.peek() == tls_handshake_byte && !start_tls(connection, "localhost")) return;

        platform::LineReader lines(connection);
        while (auto head = read_head(lines)) {
            if (head->method == "CONNECT") {
                connection.write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!start_tls(connection, without_port(head->target))) return;
                continue;
            }
            Exchange exchange(connection, request_from(*std::move(head), connection.secure(), number), stop);
            answer(exchange);
            if (!exchange.complete()) return;
        }
    }

    bool start_tls(Connection& connection, const std::string& host) {
        return connection.start_tls(authority_.server_context(host == impostor_host ? "somebody.else.example" : host));
    }

    void answer(Exchange& exchange) {
        std::shared_ptr<Handler> handler;
        for (const auto all = routes.lock(); const Route& route : *all) {
            if (route.fits(exchange.request())) handler = route.handler;
        }
        requests.lock()->push_back(exchange.request());
        if (handler) {
            (*handler)(exchange);
        } else {
            exchange.reply(404);
        }
    }

    Authority authority_;
    Socket listener_;
    platform::TaskGroup tasks_;
};

Internet::Internet(std::uint16_t port) : server_(std::make_unique<Server>(port)) {}

Internet::~Internet() = default;

void Internet::route(std::string host, std::string path, Handler handler) {
    server_->routes.lock()->push_back(
        {std::move(host), std::move(path), std::make_shared<Handler>(std::move(handler))});
}

std::vector<Request> Internet::requests(std::string_view prefix) const {
    std::vector<Request> found = *server_->requests.lock();
    std::erase_if(found, [&](const Request& request) { return !request.path.starts_with(prefix); });
    return found;
}

std::uint16_t Internet::port() const {
    return server_->port();
}

std::string Internet::proxy_url() const {
    return fmt::format("http://127.0.0.1:{}", port());
}

std::string Internet::direct_url() const {
    return fmt::format("https://localhost:{}", port());
}

const platform::Path& Internet::authority_file() const {
    return server_->authority_file;
}

std::uint16_t free_port() {
    return Socket::listen(0).port();
}

class Listener::Server {
public:
    Server() {
        must(tasks_.spawn([this](std::stop_token stop) {
            const std::stop_callback wake(stop, [this] { (void)Socket::connect(listener_.port()); });
            while (!stop.stop_requested()) {
                if (listener_.accept() && !stop.stop_requested()) ++connections_;
            }
        }));
    }

    Socket listener_ = Socket::listen(0);
    std::atomic<int> connections_ = 0;
    platform::TaskGroup tasks_;
};

Listener::Listener() : server_(std::make_unique<Server>()) {}

Listener::~Listener() = default;

std::uint16_t Listener::port() const {
    return server_->listener_.port();
}

int Listener::connections() const {
    return server_->connections_;
}

}  // namespace harness
