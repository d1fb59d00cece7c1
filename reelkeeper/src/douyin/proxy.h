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

/// The setting's proxy as FFmpeg's `http_proxy`; nothing if it is empty. FFmpeg takes only the spelling "http://" and
/// cannot speak TLS to a proxy: with anything else it connects directly and says nothing, so an "https://" proxy is an
/// error that names the address that works.
[[nodiscard]] Result<std::optional<std::string>> ffmpeg_proxy(std::string_view setting);

}  // namespace reelkeeper
