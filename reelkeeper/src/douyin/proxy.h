#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "store/result.h"

namespace reelkeeper {

/// The proxy that the setting names; nothing if it is empty. Text without a scheme means "http://", and a SOCKS
/// address is spoken to as an HTTP proxy too, since FFmpeg knows no other kind. The error never quotes the text.
[[nodiscard]] Result<std::optional<platform::Proxy>> read_proxy_setting(std::string_view setting);

/// The same proxy in the one spelling that FFmpeg accepts. With any other it connects directly, and says nothing.
[[nodiscard]] std::string proxy_url(const platform::Proxy& proxy);

}  // namespace reelkeeper
