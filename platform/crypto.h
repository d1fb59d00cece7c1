#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

/// Bytes from the system's cryptographic source. The systems we run on cannot fail to give them.
[[nodiscard]] std::string random_bytes(std::size_t count);

class Sha256 {
public:
    Sha256();
    ~Sha256();

    void update(std::string_view bytes);
    /// The digest, as 64 lower-case hexadecimal digits. Call it once.
    [[nodiscard]] std::string finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
