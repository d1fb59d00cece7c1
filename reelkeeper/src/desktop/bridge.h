#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <string_view>

#include "store/result.h"

namespace reelkeeper {

struct AppState;

/// The one object that the page can reach. web/src/bridge/ is its other end.
class Bridge : public QObject {
    Q_OBJECT

public:
    /// Commands are refused until there is a state, and again once it is null.
    void set_state(AppState* app) { app_ = app; }

    /// From any thread. Events and answers reach the page in the order in which they were made.
    void send_event(std::string_view name, std::string_view json);

public Q_SLOTS:
    void invoke(int id, const QString& command, const QString& arguments_json);

Q_SIGNALS:
    /// `json` is the result, or the error's text as a JSON string.
    void replied(int id, bool ok, const QString& json);
    void emitted(const QString& name, const QString& payload_json);

private:
    void send_answer(int id, const Result<std::string>& answer);

    AppState* app_ = nullptr;
};

}  // namespace reelkeeper
