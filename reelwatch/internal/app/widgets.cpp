/*
 * Supplies the small widgets and layout helpers that pages are put together from. Layouts grow out
 * of nested row and column calls over parts, and box turns a finished layout into a widget that
 * the style sheet finds by name. Colours reach the widgets in two ways: labels carry a tone
 * property that the sheet's rules match, while icons, switches and arrows are painted by hand with
 * the theme current at that moment.
 */
#include "app/widgets.h"

#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QWheelEvent>

#include "app/translation.h"

namespace reelwatch::app {
namespace {

QBoxLayout* arrange(QBoxLayout::Direction direction, int gap, std::initializer_list<part> parts, QMargins padding) {
    auto* layout = new QBoxLayout(direction);
    layout->setSpacing(gap);
    layout->setContentsMargins(padding);
    for (const part& member : parts) {
        if (const auto* widget = std::get_if<QWidget*>(&member.content)) {
            layout->addWidget(*widget, member.grows);
        } else if (const auto* inner = std::get_if<QLayout*>(&member.content)) {
            layout->addLayout(*inner, member.grows);
        } else {
            // A part with neither a widget nor a layout becomes an empty stretch, which pushes its
            // neighbours apart.
            layout->addStretch(1);
        }
    }
    return layout;
}

void drawArrow(QWidget& field, glyph shape, int offset, int side) {
    QPainter painter(&field);
    // A strip 30 wide at the right edge; `offset` shifts it up or down, so that two arrows can
    // share one field.
    const QRectF place(field.width() - 30, offset, 30, field.height());
    drawIcon(painter, shape, centred(place, side), faded(currentTheme().muted, field.isEnabled() ? 1 : 0.5));
}

}  // namespace

label::label(const QString& text, textStyle style) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setMinimumWidth(1);  // Or a long word would widen the page.
    setFont(style.font());
    setProperty("tone", static_cast<int>(style.colour));
    setText(text);
}

void label::setTone(tone colour) {
    if (property("tone") == static_cast<int>(colour)) return;
    setProperty("tone", static_cast<int>(colour));
    // Qt matches property selectors when it polishes a widget, so a changed tone would keep its
    // old colour without this. The early return spares labels whose tone is the same.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

label* label::selectable() {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    return this;
}

label* label::singleLine() {
    setWordWrap(false);
    return this;
}

label* label::aligned(Qt::Alignment where) {
    setAlignment(where);
    return this;
}

QString plainTooltip(const QString& text) {
    if (text.isEmpty()) return {};
    constexpr int widest = 560;
    // The text is already wrapped, so the paragraph keeps its line breaks as they are, and
    // escaping stops the text from being read as markup.
    constexpr int mostLines = 30;
    return "<p style='white-space:pre'>" +
           wrapText(text, noteStyle.font(), widest, mostLines).join('\n').toHtmlEscaped() + "</p>";
}

// Gives at most `most` lines no wider than `width`. If text is left over, the last line takes all
// of it and ends in an ellipsis.
QStringList wrapText(const QString& text, const QFont& font, int width, int most) {
    const auto lastLine = [&](QString rest) {
        return QFontMetrics(font).elidedText(rest.replace('\n', ' '), Qt::ElideRight, width);
    };
    if (most == 1) return {lastLine(text)};

    // The layout breaks lines at this separator and not at '\n'. One character replaces one, so
    // positions in the layout also hold for `text`.
    QTextLayout layout(QString(text).replace('\n', QChar::LineSeparator), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // The count is checked before createLine, so no line is begun beyond the limit.
    for (QTextLine line; lines.size() < most && (line = layout.createLine()).isValid();) {
        line.setLineWidth(width);
        // With `most` at 8, the eighth line starts where the layout put it but gets the whole rest
        // of the text; elision leaves it alone if it fits.
        lines << (lines.size() + 1 == most ? lastLine(text.mid(line.textStart()))
                                           : text.mid(line.textStart(), line.textLength()).remove('\n'));
    }
    layout.endLayout();
    return lines;
}

canvas::canvas(Paint paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {
    // Clicks and hovering go through to the widget underneath, so an icon doesn't block its
    // parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

canvas::canvas(int side, Paint paint) : canvas(std::move(paint)) {
    setFixedSize(side, side);
}

void canvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_(painter, rect());
}

canvas* iconView(glyph shape, int side, tone colour, const QString& name) {
    // Captures the tone and not a colour, so the icon follows a change of theme at its next paint.
    auto* view = new canvas(side, [=](QPainter& painter, const QRect& place) {
        drawIcon(painter, shape, place, currentTheme().of(colour));
    });
    view->setAccessibleName(name);
    return view;
}

drawnButton::drawnButton(const QString& name) {
    setAccessibleName(name);
    // Makes Qt repaint the button when the mouse enters or leaves, which a draw that asks
    // underMouse depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void drawnButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(0.4);
    draw(painter, currentTheme());
    if (hasFocus()) fillRounded(painter, rect(), 6, Qt::transparent, currentTheme().muted);
}

switchButton::switchButton(const QString& name) : drawnButton(name) {
    setCheckable(true);
    setFixedSize(44, 26);
}

void switchButton::draw(QPainter& painter, const theme& colours) {
    // The track spans 2 to 42 and the knob is 16 wide, at 5 when off and 23 when on, which leaves
    // 3 pixels at either end. In the dark set onAccent is nearly black, so there the knob turns
    // muted when off.
    fillRounded(painter, QRectF(2, 2, 40, 22), 11, isChecked() ? colours.accent : colours.surfacePressed);
    fillRounded(painter, QRectF(isChecked() ? 23 : 5, 5, 16, 16), 8,
                isChecked() || !colours.dark ? colours.onAccent : colours.muted);
}

selectBox::selectBox(const QString& name, int width) {
    setAccessibleName(name);
    setFixedSize(width, controlHeight);
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(12);
    setItemDelegate(new QStyledItemDelegate(this));  // The usual one ignores the style sheet.
}

void selectBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    // Comes after the base class has painted, or the field's background would cover the arrow.
    drawArrow(*this, glyph::chevronDown, 0, 14);
}

void selectBox::wheelEvent(QWheelEvent* event) {
    // Passes the wheel on to the parent, so that scrolling a page doesn't change a choice the
    // mouse happens to cross.
    event->ignore();
}

numberBox::numberBox(const QString& name) {
    setAccessibleName(name);
    setFixedHeight(controlHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps the decimal point a point, whatever the system's locale.
    setLocale(QLocale::c());
    setDecimals(9);  // A byte, in gigabytes.
    // A typed number out of range moves to the nearest limit instead of going back to the previous
    // value.
    setCorrectionMode(CorrectToNearestValue);
}

QString numberBox::textFromValue(double number) const {
    // Shows only the digits needed, 1.5 and not 1.500000000 as nine decimals would give.
    return QString::number(number, 'f', QLocale::FloatingPointShortest);
}

void numberBox::paintEvent(QPaintEvent* event) {
    QDoubleSpinBox::paintEvent(event);
    drawArrow(*this, glyph::chevronUp, -6, 12);
    drawArrow(*this, glyph::chevronDown, 6, 12);
}

void numberBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

part growing(part member) {
    member.grows = true;
    return member;
}

QBoxLayout* row(int gap, std::initializer_list<part> parts, QMargins padding) {
    return arrange(QBoxLayout::LeftToRight, gap, parts, padding);
}

QBoxLayout* column(int gap, std::initializer_list<part> parts, QMargins padding) {
    return arrange(QBoxLayout::TopToBottom, gap, parts, padding);
}

// The name is what the style sheet's # selectors match. The widget takes ownership of the layout,
// so a layout can go into one box only.
QWidget* box(QLayout* content, const char* name) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    widget->setLayout(content);
    return widget;
}

QWidget* divider() {
    QWidget* line = box(row(0, {}), "divider");
    line->setFixedHeight(1);
    return line;
}

QBoxLayout* header(std::string_view title, label* subtitle, std::initializer_list<part> actions) {
    auto* heading = new label(tr(title), {30, tone::text, QFont::Bold});
    heading->singleLine()->setFixedHeight(40);
    // The titles take the spare width, which keeps the actions at the right edge. The subtitle is
    // shown as given; the overload below translates its own first.
    return row(16, {growing(column(7, {heading, subtitle->singleLine()})), row(16, actions)});
}

QBoxLayout* header(std::string_view title, std::string_view subtitle, std::initializer_list<part> actions) {
    return header(title, new label(tr(subtitle), noteStyle), actions);
}

}  // namespace reelwatch::app
