#pragma once

#include <QIcon>
#include <QImage>
#include <QPainter>

#include "app/theme.h"

// The pictures, all drawn as curves so that they are sharp at any scale.

namespace reelwatch::app {

enum class glyph {
    listCheck,
    folder,
    fileText,
    settings,
    dots,
    connection,
    warning,
    check,
    cross,
    chevronDown,
    chevronUp
};

void drawIcon(QPainter& painter, glyph shape, const QRectF& place, const QColor& colour);
void drawLogo(QPainter& painter, const QRectF& place, const theme& colours);
[[nodiscard]] QIcon windowIcon();

/// A round picture; while that is null, the first character of `name`.
void drawAvatar(QPainter& painter, const QRectF& place, const QImage& picture, const QString& name,
                const theme& colours);
void fillRounded(QPainter& painter, const QRectF& place, double radius, const QColor& fill,
                 const QColor& outline = Qt::transparent);

/// The square of `side` in the middle of `place`.
[[nodiscard]] QRectF centred(const QRectF& place, double side);

}  // namespace reelwatch::app
