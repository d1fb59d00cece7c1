#include "platform/secret.h"

#include "platform/system.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr std::string_view mark = "protected:v1:";

}  // namespace

Result<std::string> protect_secret(std::string_view secret) {
    if (secret.empty()) return "";
    TRY_ASSIGN(const std::string sealed, system::seal(secret));
    return std::string(mark) + to_base64(sealed);
}

std::string unprotect_secret(std::string_view stored) {
    if (!is_protected(stored)) return std::string(stored);
    const auto sealed = from_base64(stored.substr(mark.size()));
    return sealed ? system::unseal(*sealed).value_or("") : "";
}

bool is_protected(std::string_view stored) {
    return stored.starts_with(mark);
}

}  // namespace platform
