#pragma once

#include <QWidget>

namespace reelwatch::app {

class application;

// Each makes a part of the window that follows the model. The caller gives it a parent.

[[nodiscard]] QWidget* sidebar(application& model);
[[nodiscard]] QWidget* streamersPage(application& model);
[[nodiscard]] QWidget* recordingsPage(application& model);
[[nodiscard]] QWidget* logsPage(application& model);
[[nodiscard]] QWidget* settingsPage(application& model);

}  // namespace reelwatch::app
