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

Result<std::string> unprotect_secret(std::string_view stored) {
    if (!is_protected(stored)) return std::string(stored);
    const auto sealed = from_base64(stored.substr(mark.size()));
    if (!sealed) return failure(ErrorKind::invalid, "the stored secret is damaged");
    return system::unseal(*sealed);
}

bool is_protected(std::string_view stored) {
    return stored.starts_with(mark);
}

StoredSecret open_secret(std::string stored) {
    auto opened = unprotect_secret(stored);
    if (opened) return {std::move(stored), *std::move(opened)};
    return {std::move(stored), "", opened.error().text()};
}

Result<std::string> store_secret(std::string_view secret, const StoredSecret& before) {
    if (secret == before.opened && (is_protected(before.stored) || before.stored.empty())) return before.stored;
    return protect_secret(secret);
}

}  // namespace platform
