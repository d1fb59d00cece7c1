/*
 * Fills random strings from the kernel's getrandom and keeps a running SHA-256 in one OpenSSL
 * digest context, which the constructor starts, `update` feeds and `finish` closes.
 */
#include <openssl/evp.h>
#include <sys/random.h>

#include <cstdlib>

#include "platform/calls_posix.h"
#include "platform/crypto.h"
#include "platform/text.h"

namespace platform {

std::string random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t filled = 0; filled < count;) {
        // A call may give fewer bytes than asked, so the next one asks for the rest: after 256 of
        // 300, it wants 44 at offset 256.
        const ssize_t got = posix::uninterrupted([&] { return ::getrandom(&bytes[filled], count - filled, 0); });
        if (got < 0) std::abort();
        filled += got;
    }
    return bytes;
}

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    EVP_DigestInit_ex(state_->digest.get(), EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(state_->digest.get(), bytes.data(), bytes.size());
}

std::string Sha256::finish() {
    std::string digest(32, '\0');
    EVP_DigestFinal_ex(state_->digest.get(), reinterpret_cast<unsigned char*>(digest.data()), nullptr);
    return to_hex(digest);
}

}  // namespace platform
