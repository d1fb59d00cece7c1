#include "platform/http.h"

#include <algorithm>

#include "platform/http_transfer.h"
#include "platform/text.h"

namespace platform {
namespace {

using namespace std::string_view_literals;

constexpr std::pair<int, std::string_view> reason_phrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

bool is_web_url(const Url& url) {
    return url.scheme == "http" || url.scheme == "https";
}

bool same_origin(const Url& a, const Url& b) {
    const auto port = [](const Url& url) { return url.port.value_or(url.scheme == "https" ? 443 : 80); };
    return a.scheme == b.scheme && a.host == b.host && port(a) == port(b);
}

bool could_forge_a_line(const Header& header) {
    return (header.name + header.value).find_first_of("\r\n\0"sv) != std::string::npos;
}

bool is_credential(const Header& header) {
    return equal_ignoring_ascii_case(header.name, "Cookie") || equal_ignoring_ascii_case(header.name, "Authorization");
}

}  // namespace

std::optional<std::string> Headers::first(std::string_view name) const {
    auto values = all(name);
    return values.empty() ? std::nullopt : std::optional(std::move(values.front()));
}

std::vector<std::string> Headers::all(std::string_view name) const {
    std::vector<std::string> values;
    for (const Header& header : *this) {
        if (equal_ignoring_ascii_case(header.name, name)) values.push_back(header.value);
    }
    return values;
}

std::string_view reason_phrase(int status) {
    const auto* found = std::ranges::find(reason_phrases, status, &std::pair<int, std::string_view>::first);
    return found == std::end(reason_phrases) ? "" : found->second;
}

RedirectRule follow_redirects(int count) {
    return [count](const Url&, int requests) -> Result<void> {
        if (requests > count) return failure(ErrorKind::request, "too many redirects");
        return {};
    };
}

HttpResponse::HttpResponse(std::unique_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const {
    return transfer_->status();
}

const Headers& HttpResponse::headers() const {
    return transfer_->headers();
}

const Url& HttpResponse::url() const {
    return transfer_->url();
}

std::optional<std::int64_t> HttpResponse::content_length() const {
    const auto length = parse_integer<std::int64_t>(headers().first("Content-Length").value_or(""));
    return length >= 0 ? length : std::nullopt;
}

Result<std::size_t> HttpResponse::read(std::span<char> buffer) {
    return transfer_->read(buffer);
}

HttpClient::HttpClient(HttpOptions options) : options_(std::move(options)), pool_(std::make_shared<ConnectionPool>()) {}

Result<HttpResponse> HttpClient::get(std::string_view url, Headers headers, std::stop_token stop) const {
    std::optional<Url> target = Url::parse(url);
    if (!target || !is_web_url(*target)) return failure(ErrorKind::invalid, "the address is not an http or https URL");
    if (std::ranges::any_of(headers, could_forge_a_line)) {
        return failure(ErrorKind::invalid, "a header holds a line break or a NUL character");
    }

    std::optional<Instant> deadline;
    if (options_.total_limit) deadline = options_.clock->now() + *options_.total_limit;

    for (int requests = 1;; ++requests) {
        auto transfer = std::make_unique<HttpTransfer>(pool_, options_, *std::move(target), deadline, stop);
        TRY(transfer->begin(options_, headers));
        TRY_ASSIGN(target, transfer->redirect_target());
        if (!target) return HttpResponse(std::move(transfer));

        TRY(options_.redirects(*target, requests));
        if (!is_web_url(*target)) return failure(ErrorKind::request, "the redirect is not to an http or https URL");
        if (!same_origin(*target, transfer->url())) std::erase_if(headers, is_credential);
    }
}

void HttpClient::close_idle_connections() const {
    pool_->close_idle();
}

}  // namespace platform
