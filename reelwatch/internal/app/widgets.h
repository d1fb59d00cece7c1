#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <functional>
#include <initializer_list>
#include <variant>

#include "app/artwork.h"
#include "app/theme.h"

// The small parts that the pages are built from. They know nothing of the model.

namespace reelwatch::app {

inline constexpr int controlHeight = 34;

/// Plain text that wraps. It never reads markup, whoever wrote the text.
class label final : public QLabel {
public:
    explicit label(const QString& text = {}, textStyle style = {});

    void setTone(tone colour);
    label* selectable();
    label* singleLine();
    label* aligned(Qt::Alignment where);
};

/// `text` as a tooltip that shows it as it is.
[[nodiscard]] QString plainTooltip(const QString& text);

/// Breaks `text` into at most `most` lines of `width`, inside a word if need be, and ends it with "…" if it is longer.
[[nodiscard]] QStringList wrapText(const QString& text, const QFont& font, int width, int most);

/// A widget that is only a picture.
class canvas final : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QRect&)>;

    explicit canvas(Paint paint, QWidget* parent = nullptr);
    canvas(int side, Paint paint);

private:
    void paintEvent(QPaintEvent*) override;

    Paint paint_;
};

[[nodiscard]] canvas* iconView(glyph shape, int side, tone colour, const QString& name = {});

/// A button that draws itself. It shows a ring while it has the keyboard's focus.
class drawnButton : public QAbstractButton {
protected:
    explicit drawnButton(const QString& name);
    virtual void draw(QPainter& painter, const theme& colours) = 0;

private:
    void paintEvent(QPaintEvent*) final;
};

class switchButton final : public drawnButton {
public:
    explicit switchButton(const QString& name);

private:
    void draw(QPainter& painter, const theme& colours) override;
};

/// These two leave the mouse wheel to the page, so that scrolling never changes a setting.
class selectBox final : public QComboBox {
public:
    selectBox(const QString& name, int width);

private:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

class numberBox final : public QDoubleSpinBox {
public:
    explicit numberBox(const QString& name);

private:
    [[nodiscard]] QString textFromValue(double number) const override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

/// A member of a row or a column.
struct part {
    part(QWidget* widget) : content(widget) {}
    part(QLayout* layout) : content(layout) {}
    /// Empty space that grows.
    part() = default;

    std::variant<std::monostate, QWidget*, QLayout*> content;
    bool grows = false;
};

[[nodiscard]] part growing(part member);
[[nodiscard]] QBoxLayout* row(int gap, std::initializer_list<part> parts, QMargins padding = {});
[[nodiscard]] QBoxLayout* column(int gap, std::initializer_list<part> parts, QMargins padding = {});
/// A widget around a layout. The style sheet knows it by `name`.
[[nodiscard]] QWidget* box(QLayout* content, const char* name = "");
[[nodiscard]] QWidget* divider();

/// The top of a page. The two texts are English.
[[nodiscard]] QBoxLayout* header(std::string_view title, label* subtitle, std::initializer_list<part> actions);
[[nodiscard]] QBoxLayout* header(std::string_view title, std::string_view subtitle,
                                 std::initializer_list<part> actions);

}  // namespace reelwatch::app
