/*
 * Turns one of two fixed colour sets into the look of the whole application. applyTheme takes a
 * set from palette() and installs it twice, as a Qt palette and as a style sheet whose
 * placeholders are filled from the same set. No flag records which set is in force: currentTheme
 * works it out from the window colour of the installed palette, so code that paints by hand can
 * ask at each draw. prepareStyle covers what doesn't depend on the colours, namely the widget
 * style and the fonts.
 */
#include "app/theme.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>

#include "platform/environment.h"

namespace reelwatch::app {
namespace {

// Every {name} without spaces is a placeholder that styleSheetFor fills in; the braces with a
// space inside are ordinary rule blocks. A new placeholder needs an entry there too, or it would
// reach Qt as it stands. Selectors with # match object names, such as those passed to box(). The
// focused primary button swaps a 1 pixel border and 14 of padding for 2 and 13, so its text
// doesn't shift.
constexpr char styleSheet[] = R"(
QMainWindow { background: {background}; }
#sidebar { background: {sidebar}; border: 1px solid {border}; border-left: none; border-bottom: none; border-top: none; }
#card, #dialog, #toast { background: {surface}; border: 1px solid {border}; border-radius: 8px; }
#dialog, #toast { border-color: {surfacePressed}; border-radius: 10px; }
#divider { background: {border}; }
#issue { background: {warningWash}; }
#estimate { background: {accentWash}; border-radius: 6px; padding: 14px; }
QScrollArea, #sections { background: transparent; border: none; }

QPushButton { background: {surface}; color: {text}; border: 1px solid {border}; border-radius: 6px; padding: 0 14px; outline: none; }
QPushButton:hover { background: {surfaceHover}; }
QPushButton:pressed { background: {surfacePressed}; }
QPushButton:focus { border-color: {accent}; }
QPushButton:disabled { color: {disabled}; }
QPushButton#primary { background: {accent}; color: {onAccent}; border-color: {accent}; }
QPushButton#primary:hover { background: {accentHover}; }
QPushButton#primary:pressed { background: {accentPressed}; }
QPushButton#primary:focus { border: 2px solid {muted}; padding: 0 13px; }
QPushButton#primary:disabled { background: {surfacePressed}; color: {muted}; border-color: {surfacePressed}; }

QLineEdit, QComboBox, QAbstractSpinBox { background: {background}; color: {text}; border: 1px solid {border}; border-radius: 6px; padding: 0 9px; selection-background-color: {accent}; selection-color: {onAccent}; }
QLineEdit[echoMode="2"] { lineedit-password-character: 9679; }
QComboBox { background: {surface}; padding-left: 11px; combobox-popup: 0; }
QComboBox:hover { background: {surfaceHover}; }
QComboBox::drop-down { border: none; width: 20px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { border: none; background: transparent; width: 26px; }
QLineEdit:focus, QComboBox:focus, QAbstractSpinBox:focus { border-color: {muted}; }
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled { color: {disabled}; background: {surface}; }
QComboBox QAbstractItemView { background: {surface}; color: {text}; border: 1px solid {surfacePressed}; border-radius: 0; padding: 4px; outline: none; }
QComboBox QAbstractItemView::item { min-height: 30px; padding-left: 6px; border-radius: 4px; }
QComboBox QAbstractItemView::item:selected { background: {surfaceHover}; color: {text}; }

QTableView { background: transparent; border: none; outline: none; }
QPlainTextEdit { background: {background}; color: {text}; border: 1px solid {muted}; }
QHeaderView { background: transparent; font-size: 12px; }
QHeaderView::section { background: transparent; color: {muted}; border: none; border-bottom: 1px solid {border}; padding-left: 8px; }
QHeaderView::section:first { padding-left: 18px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: {surfacePressed}; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: {muted}; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QMenuBar { background: {sidebar}; color: {text}; border-bottom: 1px solid {border}; padding: 2px 6px; }
QMenuBar::item { background: transparent; padding: 3px 10px; border-radius: 4px; }
QMenuBar::item:selected { background: {surfacePressed}; }
QMenu { background: {surface}; color: {text}; border: 1px solid {surfacePressed}; padding: 5px; }
QMenu::item { padding: 6px 24px 6px 12px; border-radius: 4px; }
QMenu::item:selected { background: {surfaceHover}; }
QMenu::item:disabled { color: {disabled}; background: transparent; }
QMenu::separator { height: 1px; background: {border}; margin: 5px 4px; }
QToolTip { background: {surfaceHover}; color: {text}; border: 1px solid {surfacePressed}; padding: 5px; }
)";

// Shared by the style sheet and the palette, so that disabled text looks alike whichever of them a
// widget draws from.
QColor disabledText(const theme& colours) {
    return faded(colours.muted, 0.6);
}

QString styleSheetFor(const theme& colours) {
    // The braces are part of each name, so {surface} can't match inside {surfaceHover} and the
    // order of the entries doesn't matter.
    const std::pair<QString, QColor> names[] = {
        {"{background}", colours.background},
        {"{sidebar}", colours.sidebar},
        {"{surface}", colours.surface},
        {"{surfaceHover}", colours.surfaceHover},
        {"{surfacePressed}", colours.surfacePressed},
        {"{border}", colours.border},
        {"{text}", colours.text},
        {"{muted}", colours.muted},
        {"{accent}", colours.accent},
        {"{accentHover}", colours.accentHover},
        {"{accentPressed}", colours.accentPressed},
        {"{onAccent}", colours.onAccent},
        {"{disabled}", disabledText(colours)},
        {"{accentWash}", faded(colours.accent, 0.08)},
        {"{warningWash}", faded(colours.warning, 0.08)},
    };
    QString sheet = styleSheet;
    // HexArgb puts the opacity first, which the washes need: 8% of 255 rounds to 20, so the dark
    // accent #f4f4f4 becomes #14f4f4f4. Without it they would come out solid.
    for (const auto& [name, colour] : names) sheet.replace(name, colour.name(QColor::HexArgb));

    // A label carries its tone as a number in a property, and these rules pick the colour by it:
    // muted is 1, so its rule starts with QLabel[tone="1"]. A tone left out of this list would
    // leave its labels without a colour rule of their own.
    for (const tone meaning : {tone::text, tone::muted, tone::accent, tone::danger, tone::warning, tone::success}) {
        sheet += QString(R"(QLabel[tone="%1"] { color: %2; } QLabel[tone="%1"]:disabled { color: %3; })")
                     .arg(static_cast<int>(meaning))
                     .arg(colours.of(meaning).name(), disabledText(colours).name(QColor::HexArgb));
    }
    return sheet;
}

// The second constructor argument becomes the Window role. It has to stay the set's background,
// because currentTheme compares that role with the dark background.
QPalette widgetPalette(const theme& colours) {
    QPalette roles(colours.surface, colours.background);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Setting a role without a group fills all the groups, so the disabled colour must come
        // after it.
        roles.setColor(role, colours.text);
        roles.setColor(QPalette::Disabled, role, disabledText(colours));
    }
    roles.setColor(QPalette::Base, colours.surface);
    roles.setColor(QPalette::Highlight, colours.accent);
    roles.setColor(QPalette::HighlightedText, colours.onAccent);
    roles.setColor(QPalette::PlaceholderText, colours.muted);
    return roles;
}

}  // namespace

QColor theme::of(tone meaning) const {
    switch (meaning) {
        case tone::text: return text;
        case tone::muted: return muted;
        case tone::accent: return accent;
        case tone::danger: return danger;
        case tone::warning: return warning;
        case tone::success: return success;
    }
    // Reached only with a value outside the enumeration, as each tone has its case.
    return text;
}

// Both sets are built on the first call and live until the program ends, so the references handed
// out stay valid. Their backgrounds must differ, or currentTheme couldn't tell them apart.
const theme& palette(bool dark) {
    // The accent is nearly white here and the text on it nearly black; the light set has them the
    // other way round.
    static const theme darkTheme{
        .dark = true,
        .background = "#151515",
        .sidebar = "#1b1b1b",
        .surface = "#1d1d1d",
        .surfaceHover = "#292929",
        .surfacePressed = "#414141",
        .border = "#373737",
        .text = "#f5f5f5",
        .muted = "#a0a0a0",
        .accent = "#f4f4f4",
        .accentHover = "#dedede",
        .accentPressed = "#c8c8c8",
        .onAccent = "#171717",
        .danger = "#ff626c",
        .warning = "#f0c55a",
        .success = "#8bd36d",
    };
    static const theme lightTheme{
        .dark = false,
        .background = "#f1f1f1",
        .sidebar = "#e9e9e9",
        .surface = "#fafafa",
        .surfaceHover = "#e8e8e8",
        .surfacePressed = "#d4d4d4",
        .border = "#d2d2d2",
        .text = "#202020",
        .muted = "#686868",
        .accent = "#272727",
        .accentHover = "#444444",
        .accentPressed = "#111111",
        .onAccent = "#ffffff",
        .danger = "#c92a36",
        .warning = "#946200",
        .success = "#2b7a2e",
    };
    return dark ? darkTheme : lightTheme;
}

// Only an exact match with the dark background counts as dark. Any other window colour, such as
// one the system supplied before applyTheme ran, gives the light set.
const theme& currentTheme() {
    return palette(QGuiApplication::palette().color(QPalette::Window) == palette(true).background);
}

void prepareStyle() {
    QApplication::setStyle("Fusion");
    QApplication::setFont(textStyle{}.font());
    // Tooltips keep a font of their own, so the application's font alone wouldn't settle theirs.
    QToolTip::setFont(noteStyle.font());
}

void applyTheme(bool dark) {
    // The palette goes first, so that whatever the new style sheet causes to be redrawn already
    // finds the new set through currentTheme.
    QApplication::setPalette(widgetPalette(palette(dark)));
    qApp->setStyleSheet(styleSheetFor(palette(dark)));
}

// Scales the opacity the colour already has, so fading adds up: 255 at 0.6 gives 153, and that at
// 0.5 gives 77. Keep `opacity` between 0 and 1, since an alpha must stay within 0 to 255.
QColor faded(QColor colour, double opacity) {
    colour.setAlpha(qRound(colour.alpha() * opacity));
    return colour;
}

QFont textStyle::font() const {
    QFont face(platform::this_system == platform::System::windows ? "Microsoft YaHei UI" : "Noto Sans CJK SC");
    // Pixels rather than points, so that text keeps its proportion to the widget sizes, which are
    // in logical pixels too.
    face.setPixelSize(size);
    face.setWeight(weight);
    return face;
}

}  // namespace reelwatch::app
