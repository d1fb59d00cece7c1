#pragma once

#include "app/panel.h"

namespace reelwatch::app {

/// The cards of the settings page, one below the other.
class settingsSections final : public panel {
public:
    explicit settingsSections(application& model);

    [[nodiscard]] const QWidget& accountCard() const { return *account_; }

private:
    QWidget* monitoring();
    QWidget* account();
    QWidget* proxySettings();
    QWidget* pollingQueue();
    QWidget* recording();
    QLayout* splitSettings();
    QWidget* splitByDuration();
    QWidget* splitBySize();
    QLayout* processing();
    QLayout* ffmpegLocation();
    QWidget* applicationSettings();

    /// `name` is the switch's accessible name, if that is not the title.
    QLayout* toggle(std::string_view title, std::string_view description, bool& value, Action edited = {},
                    std::string_view name = {});
    part number(std::string_view title, double& value, double least, double most);
    QLineEdit* secretInput(std::string& value, std::string_view name, std::string_view placeholder);
    void choosePath(bool folder, std::string& target, Action chosen = {});
    [[nodiscard]] Action cookieChanged();

    settingsForm& form_;
    state::Config& cfg_;
    QWidget* account_;
};

}  // namespace reelwatch::app
