#include "testing/connection.h"

namespace harness {

Connection::Connection(const Socket& socket)
    : socket_(socket), layers_(BIO_new_socket(socket.descriptor(), BIO_NOCLOSE)) {}

bool Connection::start_tls(SSL_CTX* context) {
    BIO* layer = BIO_new_ssl(context, 0);
    SSL* session = nullptr;
    BIO_get_ssl(layer, &session);
    SSL_set_quiet_shutdown(session, 1);  // A cut connection says no goodbye.
    layers_.reset(BIO_push(layer, layers_.release()));
    secure_ = true;
    return BIO_do_handshake(layers_.get()) == 1;
}

platform::Result<std::size_t> Connection::read(std::span<char> buffer) {
    std::size_t count = 0;
    return BIO_read_ex(layers_.get(), buffer.data(), buffer.size(), &count) == 1 ? count : 0;
}

bool Connection::write(std::string_view bytes) {
    for (std::size_t count = 0; !bytes.empty(); bytes.remove_prefix(count)) {
        if (BIO_write_ex(layers_.get(), bytes.data(), bytes.size(), &count) != 1) return false;
    }
    return true;
}

}  // namespace harness
