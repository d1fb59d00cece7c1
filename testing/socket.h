#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

namespace harness {

/// A blocking TCP socket on loopback.
class Socket {
public:
    /// Port 0 takes a free one. Throws if the port is taken.
    [[nodiscard]] static Socket listen(std::uint16_t port);
    [[nodiscard]] static std::optional<Socket> connect(std::uint16_t port);

    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&&) = delete;
    ~Socket();

    [[nodiscard]] std::optional<Socket> accept() const;
    [[nodiscard]] std::uint16_t port() const;
    /// The next byte, without taking it; nothing at the end.
    [[nodiscard]] std::optional<char> peek() const;
    /// Ends the calls that other threads are blocked in.
    void shut_down() const;
    /// Waits until what was sent has been delivered, and turns the coming close into a reset.
    void prepare_reset(const std::stop_token& stop) const;

    [[nodiscard]] int descriptor() const { return descriptor_; }

private:
    explicit Socket(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace harness
