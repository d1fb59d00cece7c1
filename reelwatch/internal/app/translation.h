#pragma once

#include <QString>
#include <QTranslator>
#include <span>
#include <string_view>

namespace reelwatch::app {

struct translation {
    std::string_view english;
    std::string_view chinese;
};

[[nodiscard]] std::span<const translation> translations();

/// The Chinese for a text that is, as a whole, in the table; else the text itself. Only our own words go through it,
/// never a name, an id or a path.
[[nodiscard]] QString tr(std::string_view text);

/// While it lives, `QObject::tr`, which hides ours inside a widget, answers from the same table, and so do the menus of
/// Qt's own text fields.
class translator final : public QTranslator {
public:
    translator();

    [[nodiscard]] bool isEmpty() const override { return false; }
    [[nodiscard]] QString translate(const char* context, const char* text, const char* hint, int count) const override;
};

}  // namespace reelwatch::app
