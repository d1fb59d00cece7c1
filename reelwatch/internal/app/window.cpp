/*
 * Builds the main window, keeps it in step with the model and remembers where it stood. The
 * constructor applies the style and theme before it builds content and menus, then restores the
 * saved placement, and only after that connects the timer and the model's signals. From then on,
 * `changed` leads through followModel to the theme, the page and the enabled state. Moves, resizes
 * and state changes start a timer that saves the placement once they settle. Closing saves it too,
 * then asks the model to shut down, and the window goes only after the model has emitted `closed`.
 */
#include "app/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "app/dialogs.h"
#include "app/pages.h"
#include "app/toasts.h"
#include "app/widgets.h"

namespace reelwatch::app {
namespace {

using namespace std::chrono_literals;

constexpr QSize usualSize(1400, 900);
constexpr QSize smallestSize(1050, 650);

QWidget* makePage(pageKey key, application& model) {
    switch (key) {
        case pageKey::recordings: return recordingsPage(model);
        case pageKey::logs: return logsPage(model);
        case pageKey::settings: return settingsPage(model);
        default: return streamersPage(model);
    }
}

/// The commands go to whichever text field has the focus.
void fillEditMenu(QMenu& menu) {
    // The target is looked up when the command is triggered, so one action serves different kinds
    // of text field and does nothing on a widget without such a slot.
    const auto add = [&](const char* text, const char* slot) {
        menu.addAction(QObject::tr(text), [slot] {
            QWidget* field = QApplication::focusWidget();
            // A spin box holds the focus on behalf of its inner line edit, and it is the line edit
            // that has slots such as undo and cut.
            if (auto* number = qobject_cast<QAbstractSpinBox*>(field)) field = number->findChild<QLineEdit*>();
            // indexOfSlot wants a signature such as "copy()", while invokeMethod takes the bare
            // name "copy".
            if (field && field->metaObject()->indexOfSlot(QByteArray(slot) + "()") >= 0)
                QMetaObject::invokeMethod(field, slot);
        });
    };
    add("&Undo", "undo");
    add("&Redo", "redo");
    menu.addSeparator();
    add("Cu&t", "cut");
    add("&Copy", "copy");
    add("&Paste", "paste");
    add("Select All", "selectAll");
}

QRect rectOf(const state::Window& saved) {
    // Clamped before it is narrowed to int, so a saved 40000 becomes 32000 and the sum of position
    // and size cannot overflow. Negative positions are kept, since a screen may lie left of the
    // main one. A negative size yields an empty rectangle, which loadWindowState checks for.
    const auto bounded = [](std::int64_t value) {
        return static_cast<int>(std::clamp<std::int64_t>(value, -32000, 32000));
    };
    return {bounded(saved.X), bounded(saved.Y), bounded(saved.Width), bounded(saved.Height)};
}

}  // namespace

mainWindow::mainWindow(application& model)
    : model_(model), systemTheme_([this] { followTheme(); }), notifier_(notificationHandlers()) {
    prepareStyle();
    followTheme();
    QApplication::setWindowIcon(app::windowIcon());
    setWindowTitle(QApplication::applicationName());
    setMinimumSize(smallestSize);
    buildContent();
    buildMenus();
    loadWindowState();

    settled_.setSingleShot(true);
    settled_.setInterval(1s);
    settled_.callOnTimeout(this, &mainWindow::saveWindowState);
    connect(&model_, &application::changed, this, &mainWindow::followModel);
    connect(&model_, &application::recordingAnnounced, this, &mainWindow::announce);
    connect(&model_, &application::closed, this, [this] { finished_ = true; });
}

void mainWindow::buildContent() {
    stack_ = new QStackedLayout;
    QBoxLayout* page = column(22, {growing(stack_)}, {28, 28, 28, 28});
    if (model_.preview())
        page->insertWidget(0, new label(tr("DESIGN PREVIEW · monitoring is disabled"), {11, tone::warning}));
    content_ = box(row(0, {sidebar(model_), growing(page)}));
    // Lets a click on empty space take the focus away from a text field, and lets showPage park
    // the focus here.
    content_->setFocusPolicy(Qt::ClickFocus);
    dialogs(model_, *content_);

    // The toasts lie outside the content, and so above its dialogs.
    setCentralWidget(box(row(0, {content_})));
    new toastStack(model_, *centralWidget());
    showPage();
    content_->setFocus();
}

void mainWindow::buildMenus() {
    QMenu& file = *menuBar()->addMenu(tr("File"));
    file.addAction(tr("Add streamer…"), Qt::CTRL | Qt::Key_N, this, [this] {
        // The flag is a plain field, so the change has to be announced by hand.
        model_.dialogs.addOpen = true;
        emit model_.changed();
    });
    file.addAction(tr("Open recordings"), Qt::CTRL | Qt::Key_O, this,
                   [this] { model_.openFolder(model_.form.cfg.RecordingPath); });
    file.addAction(tr("Settings…"), Qt::CTRL | Qt::Key_Comma, this, [this] { model_.show(pageKey::settings); });
    file.addSeparator();
    // Goes through close(), so that closeEvent saves the placement and shuts the model down, as it
    // does for the window's own close button.
    file.addAction("退出", Qt::CTRL | Qt::Key_Q, this, &QWidget::close);

    fillEditMenu(*menuBar()->addMenu("编辑"));

    QMenu& frame = *menuBar()->addMenu("窗口");
    frame.addAction("最小化", this, &QWidget::showMinimized);
    frame.addAction("最大化 / 还原", this,
                    [this] { isMaximized() || isFullScreen() ? showNormal() : showMaximized(); });
    frame.addAction("关闭", this, &QWidget::close);
}

void mainWindow::followModel() {
    followTheme();
    showPage();
    content_->setEnabled(!model_.closing());
    menuBar()->setEnabled(!model_.closing());
}

// The form's choice applies before it is saved.
void mainWindow::followTheme() {
    const std::string& choice = model_.form.cfg.Theme;
    const bool dark = choice == "system" ? systemTheme_.is_dark() : choice == "dark";
    // dark_ starts out empty, and empty differs from both true and false, so the first call always
    // applies a theme. Later calls do so only when the answer changes, which makes it cheap to run
    // on every change of the model. A choice other than "system" or "dark" means light.
    if (std::exchange(dark_, dark) != dark) applyTheme(dark);
}

// A page is built when it is first wanted.
void mainWindow::showPage() {
    QWidget*& page = pages_[model_.page];
    // The first widget added to a stacked layout becomes its current one, so currentWidget() is
    // not null below and the first page returns early.
    if (!page) stack_->addWidget(page = makePage(model_.page, model_));
    if (page == stack_->currentWidget()) return;
    // Qt would otherwise choose a new focus itself when the page is hidden, perhaps a field on the
    // next page.
    if (stack_->currentWidget()->isAncestorOf(focusWidget())) content_->setFocus();
    stack_->setCurrentWidget(page);
}

void mainWindow::bringToFront() {
    // Clears only the minimized flag, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void mainWindow::announce(const std::string& name) {
    if (!notifier_.supported()) return;
    notifier_.show(tr("Recording started").toStdString(),
                   name + tr(" is live. Your recording has started.").toStdString());
}

// Called while the members are still being initialised, so it may only capture `this`; the
// handlers touch the model when they are run.
platform::desktop::Notifier::Handlers mainWindow::notificationHandlers() {
    const auto clicked = [this] {
        bringToFront();
        model_.show(pageKey::streamers);
    };
    const auto failed = [this](const fault::Error& error) {
        model_.log.WriteError(logging::Level::warn, "notifications",
                              "Could not show the desktop notification: " + fault::Reason(error) +
                                  ". Recording has started and is unaffected.",
                              error);
    };
    return {clicked, failed};
}

void mainWindow::loadWindowState() {
    const state::Window saved = model_.store.Config().Window;
    const QRect place = rectOf(saved);
    // The screen that it was on may be gone.
    const auto showsItsTop = [&](const QScreen* screen) {
        // Tests only the top row of pixels, where the window can be grabbed. With one screen 1920
        // wide, a window saved at x = 2000 misses it, so only its size is restored.
        return screen->availableGeometry().intersects({place.topLeft(), QSize(place.width(), 1)});
    };
    if (!place.isEmpty() && std::ranges::any_of(QApplication::screens(), showsItsTop)) {
        setGeometry(place);
    } else {
        const QSize frame(16, 40);
        // Leaves room for the window's frame: on 1920 by 1040 available pixels the size is capped
        // at 1904 by 1000, and the usual 1400 by 900 fits unchanged.
        resize((place.isEmpty() ? usualSize : place.size()).boundedTo(screen()->availableSize() - frame));
    }
    if (saved.Maximized) setWindowState(Qt::WindowMaximized);
    // setWindowState replaces the whole state, so full screen wins if both were saved. The
    // geometry is set first, as the one to return to.
    if (saved.FullScreen) setWindowState(Qt::WindowFullScreen);
}

void mainWindow::saveWindowState() {
    if (model_.preview() || model_.closing()) return;
    // While the window is maximized or full screen, the size to remember is the one it returns to,
    // not the one it fills now.
    const QRect place = normalGeometry().isEmpty() ? geometry() : normalGeometry();
    const state::Window now{place.x(), place.y(), place.width(), place.height(), isMaximized(), isFullScreen()};
    if (now != model_.store.Config().Window) (void)model_.store.SaveWindow(now);
}

bool mainWindow::event(QEvent* event) {
    const QEvent::Type type = event->type();
    // Starting a running timer begins its second anew, so a long drag is saved once, after the
    // last event.
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) settled_.start();
    return QMainWindow::event(event);
}

void mainWindow::closeEvent(QCloseEvent* event) {
    // Has to come before shutDown(), because saveWindowState does nothing once the model is
    // closing.
    saveWindowState();
    model_.shutDown();
    // An event that is not accepted leaves the window open. If `closed` is emitted before
    // shutDown() returns, this same close goes through.
    event->setAccepted(finished_);
}

}  // namespace reelwatch::app
