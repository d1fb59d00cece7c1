#pragma once

#include <QWidget>

namespace reelwatch::app {

class application;

/// From now on, shows over `host` each dialog whose flag the model raises.
void dialogs(application& model, QWidget& host);

}  // namespace reelwatch::app
