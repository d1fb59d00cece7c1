#pragma once

#include <optional>
#include <stop_token>
#include <string_view>

#include "douyin/api_log.h"
#include "douyin/session.h"
#include "platform/task.h"
#include "store/recording_log.h"
#include "store/settings.h"

namespace reelkeeper {

/// Asks Douyin about rooms, for any number of threads: one query at a time, in the order of asking.
class DouyinClient {
public:
    DouyinClient(platform::Clock& clock, DiagnosticLogs& logs) : clock_(clock), logs_(logs) {}

    /// Makes a second attempt, with a new session, if Douyin rejects the first one's. It may wait long for its turn, so
    /// call it under no lock.
    [[nodiscard]] QueryResult<RoomInfo> query_room(std::string_view link, const AppSettings& settings,
                                                   QueryTrigger trigger, std::stop_token stop,
                                                   const std::optional<QueryRecovery>& recovery = {});

    /// How many queries run or wait.
    [[nodiscard]] std::size_t queued() const { return session_queue_.queued(); }

private:
    class Query;

    platform::Clock& clock_;
    DiagnosticLogs& logs_;
    platform::FairMutex session_queue_;
    std::optional<DouyinSession> session_;  ///< Belongs to the query whose turn it is.
};

}  // namespace reelkeeper
