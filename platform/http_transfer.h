#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http.h"

// The inside of `HttpClient`: all that knows libcurl.

namespace platform {

struct CurlCleanup {
    void operator()(CURL* easy) const;
    void operator()(curl_slist* list) const;
};

/// Keeps idle connections. libcurl holds them in a multi handle, which serves one thread at a time, so each transfer
/// borrows a whole one.
class ConnectionPool {
public:
    using Multi = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

    ConnectionPool();

    [[nodiscard]] Multi borrow();
    void give_back(Multi multi);
    void close_idle();

private:
    Guarded<std::vector<Multi>> idle_;
};

/// One request and its reply. libcurl pushes bytes; this lets the caller pull them, straight into its own buffer.
class HttpTransfer {
public:
    HttpTransfer(std::shared_ptr<ConnectionPool> pool, const HttpOptions& options, Url url,
                 std::optional<Instant> total_deadline, std::stop_token stop);
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
    ~HttpTransfer();

    /// Sends the request and waits for the head of the reply.
    [[nodiscard]] Result<void> begin(const HttpOptions& options, const Headers& headers);
    [[nodiscard]] Result<std::size_t> read(std::span<char> buffer);

    [[nodiscard]] int status() const { return status_; }
    [[nodiscard]] const Headers& headers() const { return headers_; }
    [[nodiscard]] const Url& url() const { return url_; }
    /// Where the reply redirects to, if it does.
    [[nodiscard]] Result<std::optional<Url>> redirect_target() const;

private:
    template <class Value>
    void set(CURLoption option, Value value);
    void set_headers(const Headers& headers);
    void set_verification();
    [[nodiscard]] Result<void> set_proxy(const std::optional<Proxy>& chosen);

    void on_header_line(std::string_view line);
    void on_body(std::string_view bytes);

    void advance();
    [[nodiscard]] Result<void> wait(std::optional<Instant> deadline);
    [[nodiscard]] Result<void> check_limits(std::optional<Instant> deadline) const;
    [[nodiscard]] std::optional<Instant> deadline_after(std::optional<Duration> limit) const;
    [[nodiscard]] std::unexpected<Error> describe(CURLcode code) const;

    std::shared_ptr<ConnectionPool> pool_;
    Clock& clock_;
    std::optional<Duration> idle_limit_;
    std::optional<Instant> total_deadline_;
    std::stop_token stop_;
    Url url_;

    ConnectionPool::Multi multi_;
    std::unique_ptr<curl_slist, CurlCleanup> request_headers_;
    std::unique_ptr<CURL, CurlCleanup> easy_;
    std::optional<std::stop_callback<std::function<void()>>> wake_on_stop_;
    std::optional<CURLcode> outcome_;

    bool connected_ = false;
    bool head_complete_ = false;
    int status_ = 0;
    Headers headers_;

    std::span<char> room_;  // What is left of the buffer of the read in progress.
    std::string spill_;     // What did not fit, from `spill_read_` on.
    std::size_t spill_read_ = 0;
};

}  // namespace platform
