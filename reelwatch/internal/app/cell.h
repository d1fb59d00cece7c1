#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <optional>
#include <vector>

#include "app/theme.h"
#include "platform/time.h"

namespace reelwatch::app {

struct cellLine {
    QString text;
    textStyle style{};
    int most = 1;  ///< The lines that it may wrap to.
    bool link = false;

    bool operator==(const cellLine&) const = default;
};

struct cellAvatar {
    QImage picture;  ///< While it is null, the initial of the first line stands in for it.
    int side = 34;
};

/// What one cell of a table shows: lines of text, perhaps beside an avatar, or else a button.
struct cell {
    enum class control { none, textButton, menuButton };

    std::vector<cellLine> lines{};
    QString tooltip{};
    QString description{};  ///< For a screen reader: where its link leads.
    std::optional<cellAvatar> avatar{};
    control button = control::none;  ///< The first line is its text, or for a menu its accessible name.
    bool selectable = false;
    std::optional<platform::Duration> refreshIn{};  ///< For a running clock.

    [[nodiscard]] bool looksLike(const cell& other) const;
    /// All its lines.
    [[nodiscard]] QString text() const;
    [[nodiscard]] int heightFor(int width) const;
    /// Where its button or link lies, if it has one.
    [[nodiscard]] QRect clickable(const QRect& place) const;
    void paint(QPainter& painter, const QRect& place, const theme& colours) const;
};

[[nodiscard]] cell textCell(std::string_view text, textStyle style);

}  // namespace reelwatch::app
