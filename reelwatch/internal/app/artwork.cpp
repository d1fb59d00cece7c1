/*
 * Draws icons, the logo, round avatars and rounded boxes with a painter that the caller supplies.
 * Icons and the logo are laid out on a square of 24 by 24 units, which onGrid maps to the wanted
 * rectangle, so coordinates and pen widths scale together. For an icon, outline picks the path and
 * drawIcon strokes it with colour and width. Avatars use the same grid once there is a picture,
 * and until then fall back to a tinted disc with a letter.
 */
#include "app/artwork.h"

#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <numbers>

#include "platform/task.h"

namespace reelwatch::app {
namespace {

constexpr double grid = 24;

/// Makes `place` a square of `grid` units, until the result goes out of scope.
auto onGrid(QPainter& painter, const QRectF& place) {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(place.topLeft());
    painter.scale(place.width() / grid, place.height() / grid);
    // The caller must keep this guard in a named variable: a discarded one would restore the
    // painter before anything is drawn.
    return platform::OnExit([&painter] { painter.restore(); });
}

QPainterPath strokes(std::initializer_list<QList<QPointF>> lines) {
    QPainterPath path;
    // Each list becomes a subpath of its own, so the pen lifts between them. A shape closes only
    // if its last point repeats its first, as the folder's does.
    for (const QList<QPointF>& points : lines) path.addPolygon(points);
    return path;
}

QPainterPath gear() {
    constexpr int teeth = 8;
    // Offsets are fractions of a tooth's 45 degrees: the flank rises from radius 7.2 at -13.5
    // degrees to 9.8 at -7.65, and falls in mirror image.
    constexpr std::pair<double, double> corners[] = {{-0.3, 7.2}, {-0.17, 9.8}, {0.17, 9.8}, {0.3, 7.2}};
    QPolygonF rim;
    for (int tooth = 0; tooth < teeth; ++tooth) {
        for (const auto& [offset, radius] : corners) {
            const double angle = (tooth + offset) * 2 * std::numbers::pi / teeth;
            rim << QPointF(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        }
    }
    QPainterPath path = strokes({rim});
    path.closeSubpath();
    path.addEllipse(QPointF(12, 12), 2.8, 2.8);
    return path;
}

QPainterPath link() {
    QPainterPath path = strokes({{{-4, 0}, {4, 0}}});
    for (const double side : {-1, 1}) {
        path.moveTo(3 * side, -4.5);
        // For side 1 the arc turns clockwise from (6.5, -4.5) through (11, 0) to (6.5, 4.5); side
        // -1 mirrors it, hence the opposite sweep.
        path.arcTo(QRectF(6.5 * side - 4.5, -4.5, 9, 9), 90, -180 * side);
        path.lineTo(3 * side, 4.5);
    }
    // Qt applies the step added last first: the points turn about the origin, then move to the
    // middle of the grid. Swapped, the turn would carry them off centre.
    return QTransform().translate(12, 12).rotate(-45).map(path);
}

QPainterPath dots() {
    QPainterPath path;
    // A pen 2 units wide covers the inside of so small a circle, which leaves a solid disc of
    // radius 1.9.
    for (const double x : {5, 12, 19}) path.addEllipse(QPointF(x, 12), 0.9, 0.9);
    return path;
}

QPainterPath outline(glyph shape) {
    switch (shape) {
        case glyph::listCheck:
            return strokes({{{3, 5}, {5, 7}, {8, 3.5}},
                            {{12, 5.5}, {21, 5.5}},
                            {{3, 11.5}, {5, 13.5}, {8, 10}},
                            {{12, 12}, {21, 12}},
                            {{3, 18}, {5, 20}, {8, 16.5}},
                            {{12, 18.5}, {21, 18.5}}});
        case glyph::folder: return strokes({{{3, 5}, {9.5, 5}, {12, 8}, {21, 8}, {21, 19.5}, {3, 19.5}, {3, 5}}});
        case glyph::fileText:
            return strokes({{{5, 2.5}, {14, 2.5}, {19.5, 8}, {19.5, 21.5}, {5, 21.5}, {5, 2.5}},
                            {{14, 2.5}, {14, 8}, {19.5, 8}},
                            {{9, 9}, {10, 9}},
                            {{9, 13}, {15.5, 13}},
                            {{9, 17}, {15.5, 17}}});
        case glyph::settings: return gear();
        case glyph::dots: return dots();
        case glyph::connection: return link();
        case glyph::warning:
            return strokes(
                {{{12, 3.5}, {22, 20.5}, {2, 20.5}, {12, 3.5}}, {{12, 10}, {12, 14}}, {{12, 17.2}, {12, 17.3}}});
        case glyph::check: return strokes({{{4.5, 12.5}, {9.5, 17.5}, {19.5, 7}}});
        case glyph::cross: return strokes({{{6, 6}, {18, 18}}, {{18, 6}, {6, 18}}});
        case glyph::chevronDown: return strokes({{{6, 9}, {12, 15}, {18, 9}}});
        case glyph::chevronUp: return strokes({{{6, 15}, {12, 9}, {18, 15}}});
    }
    return {};
}

}  // namespace

void drawIcon(QPainter& painter, glyph shape, const QRectF& place, const QColor& colour) {
    const auto restore = onGrid(painter, place);
    const double width = shape == glyph::connection || shape == glyph::warning ? 1.8 : 2;
    painter.strokePath(outline(shape), QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A film reel whose hub is a recording light.
void drawLogo(QPainter& painter, const QRectF& place, const theme& colours) {
    const auto restore = onGrid(painter, place);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.accent);
    painter.drawRoundedRect(QRectF(0, 0, grid, grid), 5.5, 5.5);

    painter.translate(12, 12);
    painter.setBrush(colours.onAccent);
    painter.drawEllipse(QPointF(), 8, 8);
    painter.drawRoundedRect(QRectF(-0.6, 6.8, 9.4, 1.2), 0.6, 0.6);
    painter.setBrush(palette(true).danger);
    painter.drawEllipse(QPointF(), 1.8, 1.8);
    painter.setBrush(colours.accent);
    // The holes take the colour of the background, so they look cut through the reel. Five turns
    // of 72 degrees make a full circle.
    for (int hole = 0; hole < 5; ++hole) {
        painter.drawEllipse(QPointF(0, -4.8), 1.8, 1.8);
        painter.rotate(72);
    }
}

QIcon windowIcon() {
    QIcon sizes;
    for (const int side : {16, 32, 48, 128}) {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        drawLogo(painter, picture.rect(), palette(false));
        painter.end();
        sizes.addPixmap(picture);
    }
    return sizes;
}

void drawAvatar(QPainter& painter, const QRectF& place, const QImage& picture, const QString& name,
                const theme& colours) {
    if (picture.isNull()) {
        fillRounded(painter, place, place.width() / 2, faded(colours.accent, 0.15));
        painter.setFont(nameStyle.font());
        painter.setPen(colours.accent);
        // A character outside the basic plane takes two UTF-16 units, so both are kept after a
        // high surrogate. The test for an empty name must come first, because front() needs a
        // character.
        painter.drawText(place, Qt::AlignCenter,
                         name.left(!name.isEmpty() && name.front().isHighSurrogate() ? 2 : 1).toUpper());
        return;
    }
    // Scaling goes to device pixels to stay sharp. A place 34 wide at ratio 2 gives 68; a picture
    // of 200 by 100 becomes 136 by 68, its middle 68 by 68 is kept, and the brush scale 24 / 68
    // fits that to the grid.
    const int side = qRound(place.width() * painter.device()->devicePixelRatio());
    const QImage fitted = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QBrush brush(fitted.copy(centred(fitted.rect(), side).toRect()));
    brush.setTransform(QTransform::fromScale(grid / side, grid / side));

    const auto restore = onGrid(painter, place);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(QRectF(0, 0, grid, grid));
}

void fillRounded(QPainter& painter, const QRectF& place, double radius, const QColor& fill, const QColor& outline) {
    const bool outlined = outline.alpha() > 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(outlined ? QPen(outline) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    // The pen is centred on the edge, so half a unit of inset keeps a line one unit wide inside
    // `place`.
    painter.drawRoundedRect(outlined ? place.adjusted(0.5, 0.5, -0.5, -0.5) : place, radius, radius);
    painter.restore();
}

QRectF centred(const QRectF& place, double side) {
    return {place.center() - QPointF(side, side) / 2, QSizeF(side, side)};
}

}  // namespace reelwatch::app
