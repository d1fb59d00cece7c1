/*
 * Decodes encoded image bytes into a small picture, checking the format and the dimensions before
 * it decodes any pixels.
 */
#include "app/thumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace reelwatch::app {
namespace {

constexpr int longestSide = 2048;

}  // namespace

fault::Result<QImage> thumbnailImage(std::string_view bytes, int size) {
    QBuffer buffer;
    buffer.setData(bytes.data(), static_cast<int>(bytes.size()));
    QImageReader reader(&buffer);
    // The bytes come from outside, so they get no other decoder that happens to be installed.
    if (!QByteArrayList{"png", "jpeg", "gif", "webp", "bmp"}.contains(reader.format()))
        return fault::Fail("unknown image format");

    const QSize source = reader.size();
    // An empty size also stands for dimensions the reader couldn't determine, so those are refused
    // as well.
    if (source.isEmpty() || source.width() > longestSide || source.height() > longestSide) {
        return fault::Fail("image dimensions exceed the thumbnail limit");
    }
    const QImage image = reader.read();
    if (image.isNull()) return fault::Fail(reader.errorString().toStdString());
    return resizeThumbnail(image, size);
}

QImage resizeThumbnail(const QImage& image, int size) {
    const int longest = std::max(image.width(), image.height());
    // A null image has a longest side of 0 and always returns here, which keeps the division below
    // from dividing by zero.
    if (size >= longest || size < 1) return image;
    // 1600 by 900 at size 200 gives 200 by 112. The floor of 1 keeps thin images alive: 2000 by 3
    // at 100 would otherwise get a height of 0.
    const auto reduced = [&](int side) { return std::max(1, side * size / longest); };
    return image.scaled(reduced(image.width()), reduced(image.height()), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

}  // namespace reelwatch::app
