#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include "app/window.h"
#include "testing/clock.h"
#include "testing/qt.h"
#include "testing/tiktok.h"

namespace reelwatch::app {

/// The real window over the real engine, worked as a user would. Controls are named by their English texts.
class Window : public testing::Test {
protected:
    // The members are already built when this body runs, so the store can take its config before
    // any model reads it.
    Window() {
        harness::must(store->SaveConfig(
            {.RecordingPath = (scratch / "recordings").text(), .RequestDelaySeconds = 1, .Notifications = false}));
    }

    void open(bool preview = false) {
        model.emplace(*store, *log, preview, clock);
        window.emplace(*model);
        // Connected before start(), so that toasts raised during start-up are collected too.
        QObject::connect(&*model, &application::toasted,
                         [this](const toast& notice) { toasts.push_back(notice.title.toStdString()); });
        window->show();
        harness::must(model->start());
    }

    void configure(const std::function<void(state::Config&)>& change) {
        state::Config config = store->Config();
        change(config);
        harness::must(store->SaveConfig(config));
    }

    void edit(const std::function<void(state::Data&)>& change) {
        harness::must(store->Update([&](state::Data& data) {
            change(data);
            return fault::Result<void>();
        }));
    }

    [[nodiscard]] static bool soon(const std::function<bool()>& condition) {
        return harness::OffscreenApplication::soon(condition);
    }

    /// The control on screen with this text or accessible name, once it is there.
    template <class Control>
    Control& find(std::string_view name = {}) {
        // Compares both the accessible name and the "text" property with the translation; a text
        // without one is compared as it is. Hidden controls are passed over, and of several
        // matches the last one counts. A control that never appears throws, since there is no
        // reference to return.
        Control* found = nullptr;
        const auto appeared = [&] {
            for (Control* control : window->findChildren<Control*>()) {
                const bool named =
                    name.empty() || control->accessibleName() == tr(name) || control->property("text") == tr(name);
                if (named && control->isVisible()) found = control;
            }
            return found != nullptr;
        };
        if (!soon(appeared)) throw std::runtime_error("not on screen: " + std::string(name));
        return *found;
    }

    /// Whether `text`, or its translation, comes to be on screen.
    [[nodiscard]] bool shows(std::string_view text) { return find<QLabel>(text).isVisible(); }
    [[nodiscard]] bool toasted(const std::string& text) {
        // Erasing what matched means that an earlier toast cannot satisfy a later expectation of
        // the same text.
        return soon([&] { return std::erase(toasts, text) > 0; });
    }

    void press(std::string_view name) {
        auto& button = find<QAbstractButton>(name);
        // A disabled button would swallow the click. A failed assertion here leaves only press(),
        // not the test that called it.
        ASSERT_TRUE(soon([&] { return button.isEnabled(); })) << name;
        QTest::mouseClick(&button, Qt::LeftButton);
    }

    template <class Field = QLineEdit>
    void type(std::string_view name, const QString& text) {
        auto& field = find<Field>(name);
        // With everything selected, the first key replaces the old text.
        field.selectAll();
        QTest::keyClicks(&field, text);
    }

    void choose(std::string_view name, std::string_view option) {
        auto& select = find<QComboBox>(name);
        // Goes through the popup and the Return key as a user does, because setting the box's
        // index from code does not emit activated().
        select.showPopup();
        select.view()->setCurrentIndex(select.model()->index(select.findText(tr(option)), 0));
        QTest::keyClick(select.view(), Qt::Key_Return);
    }

    [[nodiscard]] QTableView& list() { return find<QTableView>(); }
    [[nodiscard]] QString cellText(int row, int column) { return list().model()->index(row, column).data().toString(); }
    [[nodiscard]] bool cellShows(int row, int column, const QString& text) {
        return soon([&] { return cellText(row, column).contains(text); });
    }
    [[nodiscard]] QPoint middleOf(int row, int column) {
        return list().visualRect(list().model()->index(row, column)).center();
    }

    /// Right-clicks a row, unless a menu is open, and finds an item there.
    QAction& item(int row, std::string_view name) {
        // With a menu already open, `row` is not used and the item is sought in that menu.
        if (!QApplication::activePopupWidget()) {
            QContextMenuEvent click(QContextMenuEvent::Mouse, middleOf(row, 0), {});
            // visualRect() measures in viewport coordinates, so the event has to go to the
            // viewport and not to the table itself.
            QApplication::sendEvent(list().viewport(), &click);
        }
        for (QAction* action : find<QMenu>().actions()) {
            if (action->text() == tr(name)) return *action;
        }
        throw std::runtime_error("not in the menu: " + std::string(name));
    }

    void pick(int row, std::string_view name) {
        QAction& action = item(row, name);
        ASSERT_TRUE(soon([&] { return action.isEnabled(); })) << name;
        auto& menu = find<QMenu>();
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(&action).center());
    }

    /// Keeps a command running until the result is told to stop.
    [[nodiscard]] std::stop_source occupy() {
        // The command ends when the caller calls request_stop() on the result, or after three
        // minutes of system time, so a failed test cannot hang on it.
        std::stop_source release;
        model->work([token = release.get_token()] {
            const platform::Deadline atLast(platform::Clock::system(), std::chrono::minutes(3), token);
            platform::wait_for_stop(atLast.token());
            return fault::Result<void>();
        });
        return release;
    }

    // The order matters: members are destroyed from last to first, so the window goes before the
    // model it shows, the model before the store and log it refers to, and the toolkit last of
    // all.
    harness::OffscreenApplication toolkit;
    harness::Internet internet;
    harness::TikTok tiktok{internet};
    harness::Online online{internet};
    harness::Scratch scratch;
    harness::TestClock clock{harness::TestClock::Mode::running};
    std::unique_ptr<state::Store> store = harness::must(state::Store::Open(scratch / "config"));
    std::unique_ptr<logging::Log> log = harness::must(logging::Log::Open(scratch / "config"));
    std::vector<std::string> toasts;
    std::optional<application> model;
    std::optional<mainWindow> window;
};

}  // namespace reelwatch::app
