/*
 * Takes random bytes and SHA-256 digests from Windows' BCrypt functions. A hash needs two handles:
 * the constructor opens the provider and creates the hash from it, and the destructor releases
 * them in the reverse order. The results of the other calls go through `require`, which ends the
 * process on a failure.
 */
#include "platform/calls_win32.h"

#include <bcrypt.h>

#include <cstdlib>

#include "platform/crypto.h"
#include "platform/text.h"

namespace platform {
namespace {

/// These calls fail only on a wrong argument or a broken system.
void require(NTSTATUS outcome) {
    if (outcome < 0) std::abort();
}

/// BCrypt takes even its input through a pointer to change.
PUCHAR bytes_of(std::string_view text) {
    return reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
}

}  // namespace

std::string random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    require(::BCryptGenRandom(nullptr, bytes_of(bytes), static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    return bytes;
}

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    require(::BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    // With no buffer given for the hash object, BCrypt allocates its memory and frees it in
    // BCryptDestroyHash.
    require(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
    ::BCryptDestroyHash(state_->hash);
    ::BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::update(std::string_view bytes) {
    // BCryptHashData takes a 32-bit length, so long input goes in by portions. Empty input makes
    // no call.
    for (DWORD size = 0; !bytes.empty(); bytes.remove_prefix(size)) {
        size = win32::portion(bytes.size());
        require(::BCryptHashData(state_->hash, bytes_of(bytes), size, 0));
    }
}

std::string Sha256::finish() {
    std::string digest(32, '\0');
    require(::BCryptFinishHash(state_->hash, bytes_of(digest), static_cast<ULONG>(digest.size()), 0));
    return to_hex(digest);
}

}  // namespace platform
