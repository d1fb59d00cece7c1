/*
 * Measures, hit-tests and paints the content of a table cell. heightFor, clickable and paint all
 * take their line positions from layOut, so a change there keeps height, link area and drawing in
 * step. A button replaces the lines and avatar altogether, and paint then draws it exactly where
 * clickable reports it.
 */
#include "app/cell.h"

#include "app/widgets.h"
#include "platform/desktop/qt.h"

namespace reelwatch::app {
namespace {

constexpr int lineGap = 3;
constexpr int avatarGap = 12;
constexpr int buttonHeight = 30;

/// A line of text, at its place.
struct run {
    QString text;
    // Points into the cell's own lines, so a run must not outlive the cell or a change to them.
    const cellLine* source;
    QRect place;
};

/// The lines are spaced by their size rather than by the font's own metrics, which differ widely between systems.
std::vector<run> layOut(const cell& content, QRect place) {
    if (content.avatar) place.setLeft(place.left() + content.avatar->side + avatarGap);
    std::vector<run> runs;
    int top = 0;
    for (const cellLine& line : content.lines) {
        // Lines that may wrap get 1.5 times their size, others 1.3, rounded down: size 13 gives 19
        // or 16.
        const int height = line.style.size * (line.most > 1 ? 15 : 13) / 10;
        for (const QString& text : wrapText(line.text, line.style.font(), place.width(), line.most)) {
            runs.push_back({text, &line, QRect(place.left(), top, place.width(), height)});
            top += height;
        }
        top += lineGap;
    }
    // `top` includes a gap after the last line, which is taken off again. Two lines of 16 leave it
    // at 38, so in a place 60 high they start (60 - 38 + 3) / 2 = 12 down.
    for (run& placed : runs) placed.place.translate(0, place.top() + (place.height() - top + lineGap) / 2);
    return runs;
}

void paintButton(QPainter& painter, const cell& content, const QRect& place, const theme& colours) {
    fillRounded(painter, place, 5, colours.surface, colours.border);
    if (content.button == cell::control::menuButton)
        return drawIcon(painter, glyph::dots, centred(place, 18), colours.text);
    painter.setFont(content.lines.front().style.font());
    painter.setPen(colours.text);
    painter.drawText(place, Qt::AlignCenter, content.lines.front().text);
}

}  // namespace

bool cell::looksLike(const cell& other) const {
    // The cache key identifies the image data without comparing pixels, and -1 keeps a cell
    // without an avatar apart from one whose picture is null.
    const auto picture = [](const cell& of) { return of.avatar ? of.avatar->picture.cacheKey() : -1; };
    return lines == other.lines && picture(*this) == picture(other);
}

QString cell::text() const {
    QStringList all;
    for (const cellLine& line : lines) all << line.text;
    return all.join('\n');
}

int cell::heightFor(int width) const {
    const auto runs = layOut(*this, QRect(0, 0, width, 0));
    // The place has no height, so the runs are shifted upwards, but the difference cancels that.
    // QRect::bottom() is the last row inside, hence the 1.
    return runs.empty() ? 0 : runs.back().place.bottom() - runs.front().place.top() + 1;
}

QRect cell::clickable(const QRect& place) const {
    if (button != control::none) {
        return {place.left(), place.top() + (place.height() - buttonHeight) / 2,
                button == control::menuButton ? 32 : 60, buttonHeight};
    }
    for (const run& line : layOut(*this, place)) {
        if (!line.source->link) continue;
        const int width = QFontMetrics(line.source->style.font()).horizontalAdvance(line.text);
        // Only the first run of a link counts, as wide as its text rather than the column, with a
        // small margin for easier clicking.
        return QRect(line.place.topLeft(), QSize(width, line.place.height())).adjusted(-4, -3, 4, 3);
    }
    return {};
}

void cell::paint(QPainter& painter, const QRect& place, const theme& colours) const {
    if (button != control::none) return paintButton(painter, *this, clickable(place), colours);
    if (avatar) {
        const QRect circle(place.left(), place.top() + (place.height() - avatar->side) / 2, avatar->side, avatar->side);
        drawAvatar(painter, circle, avatar->picture, lines.front().text, colours);
    }
    for (const run& line : layOut(*this, place)) {
        QFont font = line.source->style.font();
        font.setUnderline(line.source->link);
        painter.setFont(font);
        painter.setPen(colours.of(line.source->style.colour));
        // Heights come from the font size and not its metrics, so glyphs may reach beyond their
        // place and must not be clipped.
        painter.drawText(line.place, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         line.text);
    }
}

cell textCell(std::string_view text, textStyle style) {
    return {.lines = {{platform::desktop::to_qt(text), style}}};
}

}  // namespace reelwatch::app
