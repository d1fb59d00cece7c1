/*
 * Implements the blocking loopback socket on Winsock, storing each handle as an int to fit the
 * shared class. Winsock has to be started before the first socket, so sockets for listening and
 * connecting come from `new_socket`. As on any platform, the destructor closes the handle, and
 * after `prepare_reset` that close is a reset.
 */
#include <winsock2.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "testing/socket.h"

namespace harness {
namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(port);
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    return address;
}

template <class Value>
void set_option(int descriptor, int level, int name, Value value) {
    ::setsockopt(descriptor, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

int new_socket() {
    static WSADATA library;
    // A static local is initialised once, even when several threads arrive together, so the
    // library is started a single time.
    [[maybe_unused]] static const int started = ::WSAStartup(MAKEWORD(2, 2), &library);
    // INVALID_SOCKET has all its bits set and becomes -1 here, which the destructor's check for a
    // negative value relies on.
    return static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
}

}  // namespace

Socket Socket::listen(std::uint16_t port) {
    Socket socket(new_socket());
    const sockaddr_in address = loopback(port);
    // SO_REUSEADDR is not set, because on Windows it would let this bind succeed on a port that
    // another socket is using.
    if (::bind(socket.descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.descriptor_, SOMAXCONN) != 0) {
        throw std::runtime_error("cannot listen on port " + std::to_string(port));
    }
    return socket;
}

std::optional<Socket> Socket::connect(std::uint16_t port) {
    Socket socket(new_socket());
    const sockaddr_in address = loopback(port);
    if (::connect(socket.descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return socket;
}

Socket::Socket(Socket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Socket::~Socket() {
    // A Winsock handle is not a C runtime descriptor, so it needs its own close function.
    if (descriptor_ >= 0) ::closesocket(descriptor_);
}

std::optional<Socket> Socket::accept() const {
    const int accepted = static_cast<int>(::accept(descriptor_, nullptr, nullptr));
    // A failed accept also turns negative through the cast.
    if (accepted < 0) return std::nullopt;
    set_option(accepted, IPPROTO_TCP, TCP_NODELAY, 1);
    return Socket(accepted);
}

std::uint16_t Socket::port() const {
    sockaddr_in address{};
    int size = sizeof address;
    ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &size);
    return ::ntohs(address.sin_port);
}

std::optional<char> Socket::peek() const {
    char byte = 0;
    return ::recv(descriptor_, &byte, 1, MSG_PEEK) == 1 ? std::optional(byte) : std::nullopt;
}

// A listening socket has no connection to shut down, so a thread blocked in accept needs the
// cancellation as well. The null argument covers all pending operations on the handle.
void Socket::shut_down() const {
    ::shutdown(descriptor_, SD_BOTH);
    ::CancelIoEx(reinterpret_cast<HANDLE>(static_cast<SOCKET>(descriptor_)), nullptr);
}

void Socket::prepare_reset(const std::stop_token& stop) const {
    // Here a reset discards what the peer has not read yet, and nothing tells how much that is.
    platform::Clock::system().sleep_for(std::chrono::seconds(2), stop);
    // Comes after the pause, since from here on closing the socket aborts the connection.
    set_option(descriptor_, SOL_SOCKET, SO_LINGER, linger{1, 0});
}

}  // namespace harness
