#include "tiktok/media.h"

#include "network/transport.h"
#include "tiktok/service.h"

namespace reelwatch::tiktok {
namespace {

using namespace std::chrono_literals;
using platform::ErrorKind;
using platform::HttpResponse;

/// Replays the header that was checked, then reads straight from the network.
class mediaBody final : public platform::Reader {
public:
    mediaBody(std::string header, HttpResponse response) : header_(std::move(header)), response_(std::move(response)) {}

    platform::Result<std::size_t> read(std::span<char> buffer) override {
        if (header_.empty()) return response_.read(buffer);
        const std::size_t count = header_.copy(buffer.data(), buffer.size());
        header_.erase(0, count);
        return count;
    }

private:
    std::string header_;
    HttpResponse response_;
};

platform::Result<void> mediaRedirect(const platform::Url& target, int requests) {
    if (requests < 5 && target.scheme == "https") return {};
    return platform::failure(ErrorKind::request, "unexpected media redirect");
}

std::unexpected<fault::Error> failedBecause(std::string_view what, const fault::Error& cause) {
    return std::unexpected(fault::Wrap(std::string(what) + fault::Reason(cause), cause));
}

/// Reads on until `header` has `length` bytes.
fault::Result<void> extendHeader(HttpResponse& response, std::string& header, std::size_t length) {
    const std::size_t held = header.size();
    header.resize(length);
    auto count = platform::read_full(response, std::span(header).subspan(held));
    if (count && held + *count < length) count = platform::failure(ErrorKind::cut_off, "unexpected end of data");
    if (!count) return failedBecause("TikTok's video server did not supply a complete FLV header: ", count.error());
    return {};
}

fault::Result<std::unique_ptr<platform::Reader>> openFLV(const fault::Token& token, const network::Transport& http,
                                                         const std::string& url) {
    auto response = http.Get(url, {{"User-Agent", UserAgent}, {"Referer", std::string(WebEndpoint) + "/"}}, token);
    if (!response) return failedBecause("could not connect to TikTok's video server: ", response.error());
    if (response->status() != 200) return fault::Fail("video CDN returned HTTP " + std::to_string(response->status()));

    std::string header;
    TRY(extendHeader(*response, header, FLVSignatureSize));
    const auto length = FLVHeaderLength(header);
    if (!length) return fault::Fail("none of the tried video sources supplied a valid FLV stream header");
    TRY(extendHeader(*response, header, *length));
    return std::make_unique<mediaBody>(std::move(header), *std::move(response));
}

}  // namespace

std::optional<std::size_t> FLVHeaderLength(std::string_view start) {
    if (start.size() < FLVSignatureSize || !start.starts_with("FLV\x01")) return std::nullopt;
    std::uint32_t size = 0;
    for (const unsigned char byte : start.substr(5, 4)) size = size << 8 | byte;
    if (size < FLVSignatureSize || size > 65536) return std::nullopt;
    return size + 4;  // The size of the tag before the first follows.
}

fault::Result<std::unique_ptr<platform::Reader>> OpenFLVWithProxy(const fault::Token& token,
                                                                  const std::vector<Source>& sources,
                                                                  const network::Config& proxy,
                                                                  platform::Clock& clock) {
    // The connect limit covers connecting and the TLS handshake, at ten seconds each.
    const platform::HttpOptions options{
        .redirects = mediaRedirect, .connect_limit = 20s, .header_limit = 15s, .idle_limit = 25s, .clock = &clock};
    TRY_ASSIGN(const network::Transport http, network::NewTransport(proxy, options));

    fault::Error last = ErrPlaybackWithheld;
    for (const Source& source : sources) {
        if (!validMediaURL(source.URL)) continue;
        auto body = openFLV(token, http, source.URL);
        if (body) return body;
        TRY(token.Check());
        last = body.error();
    }
    return std::unexpected(last);
}

}  // namespace reelwatch::tiktok
