#pragma once

#include <QColor>
#include <QFont>

namespace reelwatch::app {

/// What a colour means, whichever theme is in force.
enum class tone { text, muted, accent, danger, warning, success };

struct theme {
    bool dark;
    QColor background;
    QColor sidebar;
    QColor surface;
    QColor surfaceHover;
    QColor surfacePressed;
    QColor border;
    QColor text;
    QColor muted;
    QColor accent;
    QColor accentHover;
    QColor accentPressed;
    QColor onAccent;
    QColor danger;
    QColor warning;
    QColor success;

    [[nodiscard]] QColor of(tone meaning) const;
};

[[nodiscard]] const theme& palette(bool dark);
[[nodiscard]] const theme& currentTheme();

/// Sets the application's style and font. Call it before the first widget is made.
void prepareStyle();
void applyTheme(bool dark);

[[nodiscard]] QColor faded(QColor colour, double opacity);

struct textStyle {
    int size = 13;  ///< In logical pixels.
    tone colour = tone::text;
    QFont::Weight weight = QFont::Normal;

    [[nodiscard]] QFont font() const;
    bool operator==(const textStyle&) const = default;
};

inline constexpr textStyle hintStyle{11, tone::muted};
inline constexpr textStyle noteStyle{12, tone::muted};
inline constexpr textStyle nameStyle{13, tone::text, QFont::DemiBold};

}  // namespace reelwatch::app
