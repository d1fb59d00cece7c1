#pragma once

#include <QPointer>

#include "app/panel.h"

namespace reelwatch::app {

/// A dialog over the dimmed content of the window. It lives for as long as one of the model's flags is raised; a click
/// beside it or Escape lowers the flag.
class modal : public panel {
public:
    modal(application& model, bool& open);

    /// Covers `host`, and takes the keyboard.
    void openOver(QWidget& host);
    void dismiss();

protected:
    /// Enter in a text field presses `confirm`, which comes last in the row of buttons.
    void compose(std::string_view title, int width, std::initializer_list<part> content,
                 std::initializer_list<part> others, QPushButton* confirm);
    QPushButton* cancelButton(std::string_view text = "Cancel");
    /// Closes the dialog at once, and leaves `command` to report its own outcome.
    [[nodiscard]] Action closingAfter(Action command);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override;

    bool& open_;
    QWidget* card_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPointer<QWidget> focusBefore_;
};

}  // namespace reelwatch::app
