#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <string>
#include <string_view>

namespace platform::desktop {

/// Our UTF-8 text as Qt's. The way back is `QString::toStdString`.
[[nodiscard]] inline QString to_qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// Runs `job` later on the thread of `receiver`, unless that is destroyed first. Callable from any thread.
template <class Job>
void post(QObject& receiver, Job job) {
    QMetaObject::invokeMethod(&receiver, std::move(job), Qt::QueuedConnection);
}

}  // namespace platform::desktop
