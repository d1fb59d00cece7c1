/*
 * Encrypts and decrypts secrets with AES-256-GCM under a 32-byte key kept in a file. seal makes
 * that key on first use, draws a nonce and joins nonce, ciphertext and tag into one string; unseal
 * cuts such a string apart again and never makes a key. Both pass through run_cipher, which knows
 * nothing of that layout.
 */
#include <openssl/evp.h>

#include <memory>

#include "platform/crypto.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/system.h"

// A sealed secret is the nonce, the ciphertext and the tag of AES-256-GCM.

namespace platform::system {
namespace {

constexpr std::size_t key_size = 32;
constexpr std::size_t nonce_size = 12;
constexpr int tag_size = 16;
constexpr char unopened[] = "the secret was stored by another account or under another key";

enum class Direction { decrypt, encrypt };

Result<Path> key_file() {
    TRY_ASSIGN(const Path folder, shared_folder());
    return folder / "secret.key";
}

/// A key file that is there but of no use: the error names it, and says what the user can do.
Error unusable_key(const Path& path, Error error) {
    error.message += "; restore the key file from a backup, or remove it and enter the saved secrets again";
    error.operation = "read";
    error.path = path.text();
    return error;
}

// A limit of key_size makes a longer file an error, and the size check catches a shorter one. A
// missing file is passed on as not_found, because the callers branch on it: one makes a key, the
// other reports the secret as unopened.
Result<std::string> read_key() {
    TRY_ASSIGN(const Path path, key_file());
    auto key = read_file(path, key_size);
    if (!key && key.error().kind == ErrorKind::not_found) return key;
    if (!key) return std::unexpected(unusable_key(path, key.error()));
    if (key->size() != key_size) return std::unexpected(unusable_key(path, {ErrorKind::invalid, "the key is damaged"}));
    return key;
}

/// The key appears whole or not at all, and if both programs make one at once, both use the first.
Result<std::string> read_or_create_key() {
    // A key file that is damaged or unreadable ends the call here, so it is never replaced by a
    // new key.
    if (auto key = read_key(); key || key.error().kind != ErrorKind::not_found) return key;

    TRY_ASSIGN(const Path path, key_file());
    TRY(create_folders(path.parent(), Access::owner));
    TRY_ASSIGN(File file, create_unique_file(path.parent(), ".key-"));
    const Temporary draft(file.path());
    TRY(file.write(random_bytes(key_size)));
    // The bytes are flushed before the rename and the folder after it, so that a crash cannot
    // leave the final name on a partly written key.
    TRY(file.flush());
    // If the name exists by now, another program placed its key first. That is no failure: the
    // read at the end returns whichever key won.
    if (auto placed = rename_exclusive(draft.path(), path); !placed && placed.error().kind != ErrorKind::exists) {
        return std::unexpected(placed.error());
    }
    TRY(flush_folder(path.parent()));
    return read_key();
}

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

/// Encrypting fills in `tag`; decrypting checks it.
std::optional<std::string> run_cipher(Direction direction, std::string_view key, std::string_view nonce,
                                      std::string_view input, std::string& tag) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> owner(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
    EVP_CIPHER_CTX* cipher = owner.get();
    const bool encrypting = direction == Direction::encrypt;
    std::string output(input.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int size = 0;
    // The order matters. Decrypting must set the expected tag before the final call, which
    // compares it; encrypting can read the tag only after that call. The first failure ends the
    // chain, and the output is then withheld, so plaintext that failed its check is not returned.
    const bool fine =
        cipher &&
        EVP_CipherInit_ex(cipher, EVP_aes_256_gcm(), nullptr, bytes_of(key), bytes_of(nonce), encrypting) == 1 &&
        EVP_CipherUpdate(cipher, out, &size, bytes_of(input), static_cast<int>(input.size())) == 1 &&
        (encrypting || EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) == 1) &&
        EVP_CipherFinal_ex(cipher, out + size, &size) == 1 &&
        (!encrypting || EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, tag_size, tag.data()) == 1);
    return fine ? std::optional(std::move(output)) : std::nullopt;
}

}  // namespace

Result<std::string> seal(std::string_view secret) {
    TRY_ASSIGN(const std::string key, read_or_create_key());
    // GCM must not see a nonce twice under one key, so each call draws its own.
    const std::string nonce = random_bytes(nonce_size);
    std::string tag(tag_size, '\0');
    const auto ciphertext = run_cipher(Direction::encrypt, key, nonce, secret, tag);
    if (!ciphertext) return failure(ErrorKind::other, "the secret could not be encrypted");
    return nonce + *ciphertext + tag;
}

Result<std::string> unseal(std::string_view sealed) {
    const auto key = read_key();
    if (!key && key.error().kind == ErrorKind::not_found) return failure(ErrorKind::denied, unopened);
    TRY(key);
    // An empty secret seals to 12 + 16 = 28 bytes, so anything shorter did not come from seal. The
    // check also keeps the subtraction below from wrapping.
    if (sealed.size() < nonce_size + tag_size) return failure(ErrorKind::invalid, "the stored secret is damaged");
    std::string tag(sealed.substr(sealed.size() - tag_size));
    sealed.remove_suffix(tag_size);
    auto secret = run_cipher(Direction::decrypt, *key, sealed.substr(0, nonce_size), sealed.substr(nonce_size), tag);
    // A wrong key and altered bytes both fail the tag and cannot be told apart here.
    if (!secret) return failure(ErrorKind::denied, unopened);
    return *std::move(secret);
}

}  // namespace platform::system
