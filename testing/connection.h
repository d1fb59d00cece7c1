#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/io.h"
#include "testing/authority.h"
#include "testing/socket.h"

namespace harness {

/// The server's end of one connection, under as many layers of TLS as the client asks for.
class Connection final : public platform::Reader {
public:
    explicit Connection(const Socket& socket);

    [[nodiscard]] const Socket& socket() const { return socket_; }
    [[nodiscard]] bool secure() const { return secure_; }

    [[nodiscard]] bool start_tls(SSL_CTX* context);
    [[nodiscard]] platform::Result<std::size_t> read(std::span<char> buffer) override;
    bool write(std::string_view bytes);

private:
    const Socket& socket_;
    Owned<BIO, BIO_free_all> layers_;
    bool secure_ = false;
};

}  // namespace harness
