#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "fault/error.h"
#include "fault/token.h"
#include "network/proxy.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "tiktok/room.h"

namespace reelwatch::tiktok {

/// So many bytes tell whether something is an FLV.
inline constexpr std::size_t FLVSignatureSize = 9;

/// How many bytes come before the first tag of the FLV that begins with `start`; nothing if it is not one.
[[nodiscard]] std::optional<std::size_t> FLVHeaderLength(std::string_view start);

/// Opens the first of `sources` that supplies an FLV header, on a connection of its own. The reader yields the stream
/// from its first byte. A read fails once the server has been silent for 25 seconds, or `token` is done.
[[nodiscard]] fault::Result<std::unique_ptr<platform::Reader>> OpenFLVWithProxy(
    const fault::Token& token, const std::vector<Source>& sources, const network::Config& proxy,
    platform::Clock& clock = platform::Clock::system());

}  // namespace reelwatch::tiktok
