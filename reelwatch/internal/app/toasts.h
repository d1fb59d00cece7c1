#pragma once

#include <QWidget>
#include <vector>

#include "app/application.h"

namespace reelwatch::app {

/// Shows the model's toasts in the lower right corner of `host`, the newest at the bottom.
class toastStack final : public QObject {
public:
    toastStack(application& model, QWidget& host);

private:
    void add(const toast& notice);
    void remove(QWidget* card);
    void arrange();
    bool eventFilter(QObject* watched, QEvent* event) override;

    application& model_;
    QWidget& host_;
    std::vector<QWidget*> cards_;
};

}  // namespace reelwatch::app
