#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <vector>

#include "app/application.h"
#include "app/choice.h"
#include "app/translation.h"
#include "app/widgets.h"

namespace reelwatch::app {

/// A part of the window whose controls follow the model. While it is hidden it does no work.
///
/// Texts given as `std::string_view` are English, and are translated here.
class panel : public QWidget {
public:
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;

    explicit panel(application& model);

protected:
    /// Runs `refresh` whenever the panel appears, and on every change of the model while it shows.
    void bind(Action refresh);
    QWidget* enabledWhile(Condition condition, QWidget* widget);
    QWidget* shownWhile(Condition condition, QWidget* widget);
    /// Hidden while its text is empty.
    label* liveLabel(std::function<QString()> text, textStyle style);

    QPushButton* button(std::string_view text, Action action, Condition enabled = {});
    QPushButton* primaryButton(std::string_view text, Action action, Condition enabled = {});
    /// An action that raises or lowers one of the model's flags.
    [[nodiscard]] Action setting(bool& flag, bool value = true);

    // Each of these edits `value`, a field of the model. `edited` runs after an edit by the user.
    QLineEdit* input(std::string& value, std::string_view name, std::string_view placeholder = {}, Action edited = {});
    switchButton* switchFor(bool& value, std::string_view name, Action edited = {});
    numberBox* numberInput(double& value, std::string_view name, double least, double most);

    /// Shows the choices in Chinese. `choose` stores the picked one, if assigning it is not enough.
    template <class T>
    selectBox* selectLocalized(T& value, const choices<T>& offered, std::string_view name, int width,
                               std::type_identity_t<std::function<void(const T&)>> choose = {}) {
        auto* select = new selectBox(app::tr(name), width);
        for (const choice<T>& option : offered) select->addItem(app::tr(option.text));
        bind([select, &value, &offered] { select->setCurrentIndex(indexOf(offered, value)); });
        connect(select, &QComboBox::activated, this, [this, &value, &offered, choose](int index) {
            choose ? choose(offered[index].value) : void(value = offered[index].value);
            emit a.changed();
        });
        return select;
    }

    /// The item follows `enabled` for as long as the menu is open.
    void addItem(QMenu& menu, std::string_view text, Action action, Condition enabled = {});
    [[nodiscard]] Condition canWork() const;

    void showEvent(QShowEvent*) override;

    application& a;

private:
    void refresh();
    void afterEdit(const Action& edited);

    std::vector<Action> bindings_;
};

void copyText(std::string_view text);

}  // namespace reelwatch::app
