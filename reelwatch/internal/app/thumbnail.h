#pragma once

#include <QImage>
#include <string_view>

#include "fault/error.h"

namespace reelwatch::app {

/// Decodes a PNG, JPEG, GIF, WebP or BMP of at most 2048 pixels a side, and reduces it to fit `size`.
[[nodiscard]] fault::Result<QImage> thumbnailImage(std::string_view bytes, int size);

/// Reduces by averaging areas, keeping the proportions. A smaller image stays as it is.
[[nodiscard]] QImage resizeThumbnail(const QImage& image, int size);

}  // namespace reelwatch::app
