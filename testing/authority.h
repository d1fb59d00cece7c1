#pragma once

#include <openssl/ssl.h>

#include <map>
#include <memory>
#include <string>

#include "platform/task.h"

namespace harness {

/// Owns one of OpenSSL's objects.
template <class T, auto release>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(release), release>>;

/// A certificate authority that exists for one run and vouches for any host.
class Authority {
public:
    Authority();

    /// Its own certificate, for clients to trust.
    [[nodiscard]] std::string pem() const;
    /// What a server needs to show itself as `host`, and as 127.0.0.1.
    [[nodiscard]] SSL_CTX* server_context(const std::string& host);

private:
    using Certificate = Owned<X509, X509_free>;

    [[nodiscard]] Certificate issue(const std::string& name, bool is_authority) const;

    Owned<EVP_PKEY, EVP_PKEY_free> key_;
    Owned<EVP_PKEY, EVP_PKEY_free> server_key_;
    Certificate certificate_;
    platform::Guarded<std::map<std::string, Owned<SSL_CTX, SSL_CTX_free>>> contexts_;
};

}  // namespace harness
