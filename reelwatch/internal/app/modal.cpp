/*
 * Provides the common frame of the dialogs: a centered card on a shaded layer that covers the host
 * widget and keeps mouse and keyboard away from what lies behind. A dialog is put together with
 * compose, shown by openOver and taken away by dismiss. The buttons, Escape and a click beside the
 * card do not remove it themselves; they run setting(open_, false) on the flag it was created
 * with. That flag is held by reference and must outlive the dialog.
 */
#include "app/modal.h"

#include <QKeyEvent>

namespace reelwatch::app {

modal::modal(application& model, bool& open) : panel(model), open_(open) {
    setFocusPolicy(Qt::ClickFocus);
    // Without this, mouse events that the dialog does not handle would travel on to its parent,
    // the host.
    setAttribute(Qt::WA_NoMousePropagation);
}

void modal::compose(std::string_view title, int width, std::initializer_list<part> content,
                    std::initializer_list<part> others, QPushButton* confirm) {
    constexpr int padding = 26;
    auto* heading = new label(app::tr(title), {22, tone::text, QFont::DemiBold});
    QLayout* buttons = row(10, {{}, row(10, others), confirm}, {0, 8, 0, 0});
    card_ = box(column(14, {heading, column(14, content), buttons}, {padding, padding - 4, padding, padding - 2}),
                "dialog");
    card_->setFixedWidth(width + 2 * padding);
    card_->setAccessibleName(heading->text());
    confirm_ = confirm;
    setLayout(column(0, {{}, row(0, {{}, card_, {}}), {}}));
}

QPushButton* modal::cancelButton(std::string_view text) {
    return button(text, setting(open_, false));
}

// The command runs first and the flag is cleared after it, so the command still finds the dialog
// open.
panel::Action modal::closingAfter(Action command) {
    return [this, command] {
        command();
        setting(open_, false)();
    };
}

void modal::openOver(QWidget& host) {
    // Must be read before the dialog takes the focus, because dismiss gives the focus back to this
    // widget.
    focusBefore_ = host.window()->focusWidget();
    setParent(&host);
    setGeometry(host.rect());
    host.installEventFilter(this);
    show();
    // The first line edit gets the focus so that typing can start at once; without one, the dialog
    // itself takes it to receive the keys.
    QWidget* field = findChild<QLineEdit*>();
    (field ? field : this)->setFocus();
}

// Moves the focus before hiding, so that Qt does not choose a successor itself. If the former
// widget is gone or hidden, the host gets it.
void modal::dismiss() {
    (focusBefore_ && focusBefore_->isVisible() ? focusBefore_.get() : parentWidget())->setFocus();
    hide();
    // Deferred, because the call may come from within one of the dialog's own events.
    deleteLater();
}

bool modal::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The host still has to handle the resize itself.
    return false;
}

// The keyboard must not reach what lies behind the dialog.
bool modal::focusNextPrevChild(bool next) {
    // Walks the window's focus chain once around, skipping what is outside the dialog or cannot
    // take the focus by Tab.
    QWidget* const start = focusWidget() ? focusWidget() : this;
    const auto step = [next](QWidget* from) { return next ? from->nextInFocusChain() : from->previousInFocusChain(); };
    for (QWidget* candidate = step(start); candidate != start; candidate = step(candidate)) {
        if (isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // With no other candidate the dialog takes the focus, and returning true tells Qt that the key
    // is dealt with.
    setFocus();
    return true;
}

void modal::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return setting(open_, false)();
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return;
    // A focused button takes Enter before the confirm button does, so Enter on the cancel button
    // cancels.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) return focused->click();
    if (qobject_cast<QLineEdit*>(focusWidget())) confirm_->click();
}

void modal::mousePressEvent(QMouseEvent* event) {
    // The second half of the double click that opened it does not count.
    if (event->type() == QEvent::MouseButtonPress && !card_->geometry().contains(event->pos())) setting(open_, false)();
}

void modal::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), faded(Qt::black, currentTheme().dark ? 0.6 : 0.35));
}

}  // namespace reelwatch::app
