/*
 * Seals and unseals secrets through Windows' data protection, which manages the keys itself, so
 * there is no key file here. Both directions share transform, and unseal alone rewords a failure.
 */
#include "platform/calls_win32.h"

#include <wincrypt.h>

#include "platform/system.h"

namespace platform::system {
namespace {

/// Runs one of the two data-protection calls, which have the same shape.
template <class Call>
Result<std::string> transform(Call call, std::string_view bytes) {
    // The structure wants a non-const pointer although the call only reads through it, hence the
    // const_cast.
    DATA_BLOB input{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
    DATA_BLOB output{};
    if (!call(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        return win32::last_error();
    // The system allocates the output, so it is copied before LocalFree gives it back.
    std::string result(reinterpret_cast<const char*>(output.pbData), output.cbData);
    ::LocalFree(output.pbData);
    return result;
}

}  // namespace

Result<std::string> seal(std::string_view secret) {
    return transform(::CryptProtectData, secret);
}

Result<std::string> unseal(std::string_view sealed) {
    auto secret = transform(::CryptUnprotectData, sealed);
    if (!secret) {
        return std::unexpected(
            Error{ErrorKind::denied,
                  "the secret was stored by another account or on another machine: " + secret.error().message});
    }
    return secret;
}

}  // namespace platform::system
