#pragma once

#include <deque>
#include <memory>

#include "automation/pacing.h"
#include "automation/recovery.h"
#include "douyin/client.h"
#include "flows/lifecycle.h"
#include "flows/shell.h"
#include "platform/clock.h"
#include "platform/task.h"
#include "recorder/recorder.h"
#include "store/database.h"
#include "store/recording_log.h"

namespace reelkeeper {

/// Segments that wait for their conversion, in order, each with a share of its recording's guard.
struct ConversionQueue {
    std::deque<std::pair<Id, OperationGuard>> waiting;
    /// Whether a task takes them up; it ends when none is left.
    bool served = false;
};

/// All that the flows and the commands share. `setup_app` makes the one there is.
///
/// Locks are taken in this order: `operation_lock` or `conversion_lock`, never both; then `database`; then any of the
/// others, which are leaves. The database lock is never held across a wait, and the operation lock never while waiting
/// for a process, because its exit handler takes that lock.
struct AppState {
    AppState(Shell& its_shell, platform::Clock& its_clock, std::unique_ptr<DiagnosticLogs> its_logs,
             Database its_database);
    /// Stops and finalises what still records, abandons conversions and queries, and joins every task.
    ~AppState();

    Shell& shell;
    platform::Clock& clock;
    const std::unique_ptr<DiagnosticLogs> logs;
    platform::Guarded<Database> database;

    /// Serialises the decisions that change what records: starts, stops, cancellations, saving the settings.
    platform::FairMutex operation_lock;
    /// Held for every remux, so that conversions leave the disk to the recordings.
    platform::FairMutex conversion_lock;
    /// A leaf, never held while converting.
    platform::Guarded<ConversionQueue> conversions;

    LifecycleState lifecycle;
    DouyinClient douyin;
    AutoCheckPacer pacer;
    RecoveryRegistry recoveries;
    Recorder recorder;
    platform::TaskGroup tasks;
};

/// Asks Douyin about a stored room, with the settings as they are now. Call it under no lock.
[[nodiscard]] QueryResult<RoomInfo> fetch_room_info(AppState& app, const LiveRoom& room, QueryTrigger trigger,
                                                    const std::optional<QueryRecovery>& recovery = {});
/// `update_room_info` under the database lock.
[[nodiscard]] Result<LiveRoom> save_room_info(AppState& app, Id room_id, const RoomInfo& info);

}  // namespace reelkeeper
