/*
 * Turns libcurl's pushed callbacks into a reply that the caller pulls. `begin` sets up one easy
 * handle, attaches it to a multi handle borrowed from the pool, and alternates `advance` and
 * `wait` until the head is complete; `read` goes on with the same two steps for the body. The
 * callbacks run inside `advance`, on the caller's thread, and fill `headers_`, the caller's buffer
 * or `spill_`, while `outcome_` records how the transfer ended. `begin` must succeed before the
 * first `read`. The destructor hands the multi handle back with its open connections, for a later
 * transfer to reuse.
 */
#include "platform/http_transfer.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "platform/environment.h"
#include "platform/system.h"
#include "platform/text.h"

namespace platform {
namespace {

// Counts multi handles, not connections: each handle keeps a connection cache of its own.
constexpr std::size_t most_idle = 4;
/// The longest wait between two looks at the clock, which a test may move without waking us.
constexpr int poll_milliseconds = 200;
/// What one TLS record holds, and so what libcurl usually delivers at once.
constexpr std::size_t usual_delivery = 16 * 1024;

// Whatever is not listed, such as a failed certificate check, becomes `request`. A stop never
// passes through here, as `check_limits` reports it itself.
ErrorKind kind_of(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return ErrorKind::timed_out;
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING: return ErrorKind::cut_off;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PROXY: return ErrorKind::network;
        case CURLE_URL_MALFORMAT: return ErrorKind::invalid;
        default: return ErrorKind::request;
    }
}

// Only for values that libcurl stores as a `long`; another type would write past or misread
// `value`.
long info_of(CURL* easy, CURLINFO what) {
    long value = 0;
    curl_easy_getinfo(easy, what, &value);
    return value;
}

/// libcurl's callback for data, as a call of `member`.
template <auto member>
std::size_t deliver(char* bytes, std::size_t, std::size_t size, void* transfer) {
    (static_cast<HttpTransfer*>(transfer)->*member)(std::string_view(bytes, size));
    // Any other count would make libcurl abort the transfer. Claiming all of it is right because
    // `on_body` keeps what does not fit.
    return size;
}

}  // namespace

void CurlCleanup::operator()(CURL* easy) const {
    curl_easy_cleanup(easy);
}

void CurlCleanup::operator()(curl_slist* list) const {
    curl_slist_free_all(list);
}

ConnectionPool::ConnectionPool() {
    static std::once_flag once;
    // The set-up is global to the process, so it runs once however many pools there are, and
    // before any pool can lend a handle.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    system::survive_broken_pipes();
}

ConnectionPool::Multi ConnectionPool::borrow() {
    const auto idle = idle_.lock();
    if (idle->empty()) return {curl_multi_init(), curl_multi_cleanup};
    // The handle returned last goes out first, since its connections are the likeliest to be still
    // open. Requests made one after another thus share one handle.
    Multi multi = std::move(idle->back());
    idle->pop_back();
    return multi;
}

void ConnectionPool::give_back(Multi multi) {
    const auto idle = idle_.lock();
    // A handle beyond the limit is destroyed with the parameter, after the lock is released, so
    // closing its connections holds up no other thread.
    if (idle->size() < most_idle) idle->push_back(std::move(multi));
}

void ConnectionPool::close_idle() {
    // The lock lasts only for the exchange; the connections close when `closing` goes out of
    // scope.
    const std::vector<Multi> closing = std::exchange(*idle_.lock(), {});
}

HttpTransfer::HttpTransfer(std::shared_ptr<ConnectionPool> pool, const HttpOptions& options, Url url,
                           std::optional<Instant> total_deadline, std::stop_token stop)
    : pool_(std::move(pool)),
      clock_(*options.clock),
      idle_limit_(options.idle_limit),
      total_deadline_(total_deadline),
      stop_(std::move(stop)),
      url_(std::move(url)),
      multi_(pool_->borrow()),
      easy_(curl_easy_init()) {}

HttpTransfer::~HttpTransfer() {
    // Goes first, because destroying the callback waits for one that is running. Otherwise a late
    // stop could wake a handle that already serves another transfer.
    wake_on_stop_.reset();
    if (!multi_) return;
    // The easy handle must leave the multi handle before either is cleaned up or lent again.
    curl_multi_remove_handle(multi_.get(), easy_.get());
    easy_.reset();
    pool_->give_back(std::move(multi_));
}

// `curl_easy_setopt` is variadic and converts nothing, so numbers must arrive as `long`, hence
// `1L` and `long{...}`. Strings are copied by libcurl and may be temporaries; a header list is
// not.
template <class Value>
void HttpTransfer::set(CURLoption option, Value value) {
    curl_easy_setopt(easy_.get(), option, value);
}

Result<void> HttpTransfer::begin(const HttpOptions& options, const Headers& headers) {
    if (!multi_ || !easy_) return failure(ErrorKind::other, "the HTTP client could not be set up");
    TRY(check_limits({}));

    // Our own spelling of the URL, which libcurl cannot read as leading to another host.
    set(CURLOPT_URL, url_.text().c_str());
    set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_limit / std::chrono::milliseconds(1)));
    set(CURLOPT_TCP_KEEPALIVE, 1L);
    set(CURLOPT_TCP_KEEPIDLE, 30L);
    set(CURLOPT_TCP_KEEPINTVL, 30L);
    set(CURLOPT_BUFFERSIZE, 64L * 1024);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_QUICK_EXIT, 1L);  // Otherwise a stop would wait for a name lookup to give up.
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_HEADERFUNCTION, &deliver<&HttpTransfer::on_header_line>);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &deliver<&HttpTransfer::on_body>);
    set(CURLOPT_WRITEDATA, this);
    set(
        CURLOPT_PREREQFUNCTION, +[](void* connected, char*, char*, int, int) -> int {
            *static_cast<bool*>(connected) = true;
            return CURL_PREREQFUNC_OK;
        });
    set(CURLOPT_PREREQDATA, &connected_);
    set_headers(headers);
    set_verification();
    TRY(set_proxy(options.proxy));

    curl_multi_add_handle(multi_.get(), easy_.get());
    // Runs on the thread that requests the stop, where `curl_multi_wakeup` is one of the few calls
    // allowed. It only cuts the poll short; `check_limits` then reports the stop.
    wake_on_stop_.emplace(stop_, [multi = multi_.get()] { curl_multi_wakeup(multi); });

    std::optional<Instant> header_deadline;
    for (advance(); !head_complete_; advance()) {
        // A transfer can end without an error and still bring no complete head, which counts as
        // `cut_off`. If the head did arrive, a failure is left for `read` to report.
        if (outcome_) return describe(*outcome_ == CURLE_OK ? CURLE_GOT_NOTHING : *outcome_);
        // The clock starts once the connection is ready. With a limit of 5 s and a handshake of 3
        // s, the time-out comes some 8 s after the start.
        if (connected_ && !header_deadline) header_deadline = deadline_after(options.header_limit);
        TRY(wait(header_deadline));
    }
    return {};
}

void HttpTransfer::set_headers(const Headers& headers) {
    for (const auto& [name, value] : headers) {
        // libcurl takes "Name:" as an order to drop that header; "Name;" sends it with an empty
        // value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        request_headers_.reset(curl_slist_append(request_headers_.release(), line.c_str()));
    }
    set(CURLOPT_HTTPHEADER, request_headers_.get());
}

void HttpTransfer::set_verification() {
    // On Windows an unreachable revocation list would otherwise fail every request, as it does behind many proxies.
    set(CURLOPT_SSL_OPTIONS, long{CURLSSLOPT_REVOKE_BEST_EFFORT});
    set(CURLOPT_PROXY_SSL_OPTIONS, long{CURLSSLOPT_REVOKE_BEST_EFFORT});
    if (const std::string file = environment("SSL_CERT_FILE").value_or(""); !file.empty()) {
        set(CURLOPT_CAINFO, file.c_str());
        set(CURLOPT_PROXY_CAINFO, file.c_str());
    }
}

Result<void> HttpTransfer::set_proxy(const std::optional<Proxy>& chosen) {
    // An empty proxy string turns off libcurl's own look at the environment. Likewise an empty
    // exception list keeps `no_proxy` from bypassing a proxy that the options chose.
    TRY_ASSIGN(const std::optional<Proxy> proxy, chosen ? Result<std::optional<Proxy>>(chosen) : system_proxy(url_));
    set(CURLOPT_PROXY, proxy ? proxy->address().c_str() : "");
    set(CURLOPT_NOPROXY, chosen ? "" : system_proxy_exceptions().c_str());
    if (proxy && !proxy->username.empty()) {
        // libcurl percent-decodes these two.
        set(CURLOPT_PROXYUSERNAME, percent_encode(proxy->username).c_str());
        set(CURLOPT_PROXYPASSWORD, percent_encode(proxy->password).c_str());
    }
    return {};
}

void HttpTransfer::on_header_line(std::string_view line) {
    if (head_complete_) return;  // A trailer.
    line = trim(line, " \t\r\n");
    if (line.empty()) {
        status_ = static_cast<int>(info_of(easy_.get(), CURLINFO_RESPONSE_CODE));
        // An interim reply such as 103 ends with an empty line too. Its headers are dropped and
        // the wait goes on for the final head.
        head_complete_ = status_ >= 200;
        if (!head_complete_) headers_.clear();
    } else if (const std::size_t colon = line.find(':');
               colon != std::string_view::npos && !line.starts_with("HTTP/")) {
        headers_.push_back({std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1), " \t"))});
    }
}

// With 10 bytes of room, a delivery of 16 puts 10 in the caller's buffer and 6 in `spill_`. During
// `begin` there is no room, so early body bytes all spill. Order is kept because `read` empties
// the spill before it calls `advance` again.
void HttpTransfer::on_body(std::string_view bytes) {
    const std::size_t fitting = bytes.copy(room_.data(), room_.size());
    room_ = room_.subspan(fitting);
    spill_.append(bytes.substr(fitting));
}

Result<std::size_t> HttpTransfer::read(std::span<char> buffer) {
    if (buffer.empty()) return 0;
    room_ = buffer;
    // Between reads no pointer into the caller's buffer may remain, as the caller is free to
    // release it.
    const OnExit forget_buffer([this] { room_ = {}; });
    const auto filled = [&] { return buffer.size() - room_.size(); };

    if (!spill_.empty()) {
        const std::size_t count = spill_.copy(buffer.data(), buffer.size(), spill_read_);
        spill_read_ += count;
        // The offset saves moving the rest forward on every read: 6 spilled bytes read through a
        // buffer of 4 come out as 4, then 2, and only then is the string cleared.
        if (spill_read_ == spill_.size()) spill_.clear(), spill_read_ = 0;
        return count;
    }

    const std::optional<Instant> idle_deadline = deadline_after(idle_limit_);
    // `wait` checks the limits too, but is not reached while data keeps arriving; without this a
    // steady stream could outrun the total limit and ignore a stop.
    if (!outcome_) TRY(check_limits({}));
    while (!outcome_) {
        const std::size_t before = filled();
        advance();
        // Taking all that has arrived makes for few and large writes to the disk.
        if (filled() > before && room_.size() >= usual_delivery) continue;
        // Either nothing more has arrived or less than 16 KiB of room is left. Bytes in hand are
        // returned even if the transfer has just failed; the next read then reports the failure.
        if (filled() > 0 || outcome_) break;
        TRY(wait(idle_deadline));
    }
    if (filled() == 0 && outcome_ != CURLE_OK) return describe(*outcome_);
    return filled();
}

Result<std::optional<Url>> HttpTransfer::redirect_target() const {
    constexpr int redirecting[] = {301, 302, 303, 307, 308};
    const auto location = headers_.first("Location");
    // Other statuses may carry a Location without being a redirect, such as 201.
    if (!location || std::ranges::count(redirecting, status_) == 0) return std::nullopt;
    if (auto target = Url::parse(*location)) return target;

    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> joined(curl_url(), curl_url_cleanup);
    char* text = nullptr;
    const OnExit release([&] { curl_free(text); });
    if (curl_url_set(joined.get(), CURLUPART_URL, url_.text().c_str(), 0) == CURLUE_OK &&
        curl_url_set(joined.get(), CURLUPART_URL, location->c_str(), CURLU_ALLOW_SPACE) == CURLUE_OK &&
        curl_url_get(joined.get(), CURLUPART_URL, &text, 0) == CURLUE_OK) {
        if (auto target = Url::parse(text)) return target;
    }
    return failure(ErrorKind::request, "the redirect has no valid target");
}

// Must not be called once `outcome_` is set: the finishing message is read only once, so a second
// call would replace the result with `CURLE_FAILED_INIT`. Both loops check for that first.
void HttpTransfer::advance() {
    int running = 0;
    if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) {
        outcome_ = CURLE_FAILED_INIT;
    } else if (running == 0) {
        int queued = 0;
        const CURLMsg* message = curl_multi_info_read(multi_.get(), &queued);
        outcome_ = message ? message->data.result : CURLE_FAILED_INIT;
    }
}

// Returns early on network activity or a wake-up, so the caller must call `advance` and look
// again. A deadline may be noticed about 200 ms late.
Result<void> HttpTransfer::wait(std::optional<Instant> deadline) {
    TRY(check_limits(deadline));
    if (curl_multi_poll(multi_.get(), nullptr, 0, poll_milliseconds, nullptr) != CURLM_OK) {
        return failure(ErrorKind::network, "waiting for the connection failed");
    }
    return {};
}

Result<void> HttpTransfer::check_limits(std::optional<Instant> deadline) const {
    if (stop_.stop_requested()) return cancellation();
    for (const auto& limit : {deadline, total_deadline_}) {
        if (limit && clock_.now() >= *limit) return describe(CURLE_OPERATION_TIMEDOUT);
    }
    return {};
}

std::optional<Instant> HttpTransfer::deadline_after(std::optional<Duration> limit) const {
    return limit ? std::optional(clock_.now() + *limit) : std::nullopt;
}

// libcurl's detailed texts can quote a proxy's password, so only its fixed ones are used.
std::unexpected<Error> HttpTransfer::describe(CURLcode code) const {
    // A refused tunnel, such as a 407 from the proxy, explains more than libcurl's general code,
    // so it takes precedence.
    if (const long tunnel = info_of(easy_.get(), CURLINFO_HTTP_CONNECTCODE); tunnel >= 300) {
        return failure(ErrorKind::request, fmt::format("the proxy refused the connection (HTTP {})", tunnel));
    }
    std::string message = curl_easy_strerror(code);
    if (const long cause = info_of(easy_.get(), CURLINFO_OS_ERRNO); cause != 0 && kind_of(code) == ErrorKind::network) {
        message += ": " + lossy_utf8(trim(std::system_category().message(static_cast<int>(cause))));
    }
    return failure(kind_of(code), std::move(message));
}

}  // namespace platform
