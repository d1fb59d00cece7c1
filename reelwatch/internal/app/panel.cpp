#include "app/panel.h"

#include <QClipboard>
#include <QGuiApplication>

namespace reelwatch::app {

using platform::desktop::to_qt;

panel::panel(application& model) : a(model) {
    setAttribute(Qt::WA_StyledBackground);
    connect(&a, &application::changed, this, [this] {
        if (isVisible()) refresh();
    });
}

void panel::showEvent(QShowEvent*) {
    refresh();
}

void panel::refresh() {
    for (const Action& binding : bindings_) binding();
}

void panel::afterEdit(const Action& edited) {
    if (edited) edited();
    emit a.changed();
}

void panel::bind(Action refresh) {
    bindings_.push_back(std::move(refresh));
}

QWidget* panel::enabledWhile(Condition condition, QWidget* widget) {
    bind([=] { widget->setEnabled(condition()); });
    return widget;
}

QWidget* panel::shownWhile(Condition condition, QWidget* widget) {
    bind([=] { widget->setVisible(condition()); });
    return widget;
}

label* panel::liveLabel(std::function<QString()> text, textStyle style) {
    auto* shown = new label({}, style);
    bind([=] {
        shown->setText(text());
        shown->setHidden(shown->text().isEmpty());
    });
    return shown;
}

QPushButton* panel::button(std::string_view text, Action action, Condition enabled) {
    auto* made = new QPushButton(app::tr(text));
    made->setFixedHeight(controlHeight);
    made->setMinimumWidth(72);
    made->setFocusPolicy(Qt::TabFocus);
    connect(made, &QPushButton::clicked, this, std::move(action));
    if (enabled) enabledWhile(std::move(enabled), made);
    return made;
}

QPushButton* panel::primaryButton(std::string_view text, Action action, Condition enabled) {
    QPushButton* made = button(text, std::move(action), std::move(enabled));
    made->setObjectName("primary");
    return made;
}

panel::Action panel::setting(bool& flag, bool value) {
    return [this, &flag, value] {
        flag = value;
        emit a.changed();
    };
}

QLineEdit* panel::input(std::string& value, std::string_view name, std::string_view placeholder, Action edited) {
    auto* field = new QLineEdit;
    field->setAccessibleName(app::tr(name));
    field->setPlaceholderText(app::tr(placeholder));
    field->setFixedHeight(controlHeight);
    bind([field, &value] {
        if (field->text().toStdString() != value) field->setText(to_qt(value));
    });
    connect(field, &QLineEdit::textEdited, this, [this, &value, edited](const QString& text) {
        value = text.toStdString();
        afterEdit(edited);
    });
    return field;
}

switchButton* panel::switchFor(bool& value, std::string_view name, Action edited) {
    auto* control = new switchButton(app::tr(name));
    bind([control, &value] { control->setChecked(value); });
    connect(control, &QAbstractButton::clicked, this, [this, &value, edited](bool on) {
        value = on;
        afterEdit(edited);
    });
    return control;
}

numberBox* panel::numberInput(double& value, std::string_view name, double least, double most) {
    auto* field = new numberBox(app::tr(name));
    field->setRange(least, most);
    bind([field, &value] {
        const QSignalBlocker notAnEdit(field);
        if (field->value() != value) field->setValue(value);
    });
    connect(field, &QDoubleSpinBox::valueChanged, this, [this, &value](double number) {
        value = number;
        emit a.changed();
    });
    return field;
}

void panel::addItem(QMenu& menu, std::string_view text, Action action, Condition enabled) {
    QAction* item = menu.addAction(app::tr(text), this, std::move(action));
    if (!enabled) return;
    item->setEnabled(enabled());
    connect(&a, &application::changed, item, [=] { item->setEnabled(enabled()); });
}

panel::Condition panel::canWork() const {
    return std::bind_front(&application::canWork, &a);
}

void copyText(std::string_view text) {
    QGuiApplication::clipboard()->setText(to_qt(text));
}

}  // namespace reelwatch::app
