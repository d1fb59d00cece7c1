/*
 * Implements the blocking loopback socket with Linux system calls. Each Socket owns one
 * descriptor, which its destructor closes, so the early returns and the throw below need no
 * cleanup of their own. `prepare_reset` only sets the stage: the reset itself goes out when the
 * Socket is destroyed.
 */
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <utility>

#include "testing/socket.h"

namespace harness {
namespace {

sockaddr_in loopback(std::uint16_t port) {
    return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

template <class Value>
void set_option(int descriptor, int level, int name, Value value) {
    ::setsockopt(descriptor, level, name, &value, sizeof value);
}

}  // namespace

Socket Socket::listen(std::uint16_t port) {
    // Writing to a connection that the peer has closed would otherwise end the whole process; now
    // the write fails with an error.
    std::signal(SIGPIPE, SIG_IGN);
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Lets a port be bound again while old connections on it are in TIME_WAIT. On Linux a port
    // with an active listener is still refused.
    set_option(socket.descriptor_, SOL_SOCKET, SO_REUSEADDR, 1);
    const sockaddr_in address = loopback(port);
    if (::bind(socket.descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.descriptor_, SOMAXCONN) != 0) {
        throw std::runtime_error("cannot listen on port " + std::to_string(port));
    }
    return socket;
}

std::optional<Socket> Socket::connect(std::uint16_t port) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback(port);
    if (::connect(socket.descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return socket;
}

// The -1 tells the destructor of the moved-from object that it has nothing to close.
Socket::Socket(Socket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Socket::~Socket() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<Socket> Socket::accept() const {
    const int accepted = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) return std::nullopt;
    // Small writes go out at once instead of waiting for earlier ones to be acknowledged.
    set_option(accepted, IPPROTO_TCP, TCP_NODELAY, 1);
    return Socket(accepted);
}

std::uint16_t Socket::port() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

std::optional<char> Socket::peek() const {
    char byte = 0;
    // The end of the stream gives 0 and an error -1, and both become nothing.
    return ::recv(descriptor_, &byte, 1, MSG_PEEK) == 1 ? std::optional(byte) : std::nullopt;
}

void Socket::shut_down() const {
    ::shutdown(descriptor_, SHUT_RDWR);
}

void Socket::prepare_reset(const std::stop_token& stop) const {
    pollfd broken{descriptor_, POLLRDHUP, 0};
    int unsent = 0;
    // SIOCOUTQ counts the bytes that the peer has not acknowledged, which a reset would throw
    // away.
    while (!stop.stop_requested() && ::ioctl(descriptor_, SIOCOUTQ, &unsent) == 0 && unsent > 0) {
        // Doubles as a pause of 5 ms between checks, and stops the wait if the peer hangs up.
        if (::poll(&broken, 1, 5) != 0) break;
    }
    // Lingering for zero seconds makes close send a reset in place of the normal ending.
    set_option(descriptor_, SOL_SOCKET, SO_LINGER, linger{1, 0});
}

}  // namespace harness
