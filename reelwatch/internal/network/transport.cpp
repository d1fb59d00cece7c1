#include "network/transport.h"

namespace reelwatch::network {
namespace {

using platform::ErrorKind;

/// A request that we ourselves refuse to send or to follow comes back as this kind. The proxy is not to blame for it.
constexpr ErrorKind refused = ErrorKind::invalid;

}  // namespace

fault::Result<Transport> NewTransport(const Config& proxy, platform::HttpOptions options) {
    TRY_ASSIGN(options.proxy, proxy.proxyURL());
    options.redirects = [rule = options.redirects](const platform::Url& target, int requests) {
        platform::Result<void> verdict = rule(target, requests);
        if (!verdict) verdict.error().kind = refused;
        return verdict;
    };
    return Transport(options);
}

fault::Result<platform::HttpResponse> Transport::Get(std::string_view url, platform::Headers headers,
                                                     const fault::Token& token) const {
    auto response = http_.get(url, std::move(headers), token.Stop());
    if (response) return *std::move(response);

    const platform::Error error = token.Explain(response.error());
    if (error.kind == refused) return platform::failure(ErrorKind::request, error.message);
    if (!proxied_) return std::unexpected(error);
    return std::unexpected(fault::Marked(
        fault::Conceal("the configured proxy connection failed; check the proxy address, credentials, and routing",
                       error),
        proxyFailure{}));
}

}  // namespace reelwatch::network
