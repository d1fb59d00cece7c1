#include "flows/app_state.h"

#include "douyin/link.h"
#include "flows/exit_flow.h"
#include "store/rooms.h"

namespace reelkeeper {

AppState::AppState(Shell& its_shell, platform::Clock& its_clock, std::unique_ptr<DiagnosticLogs> its_logs,
                   Database its_database)
    : shell(its_shell),
      clock(its_clock),
      logs(std::move(its_logs)),
      database(std::move(its_database)),
      douyin(clock, *logs),
      pacer(clock),
      recoveries(clock),
      recorder(locate_ffmpeg(), clock, *logs, tasks) {}

AppState::~AppState() {
    lifecycle.begin_exit();
    {
        const std::lock_guard operation(operation_lock);
        stop_all_for_exit(*this);
    }
    tasks.request_stop();
    tasks.join();
}

QueryResult<RoomInfo> fetch_room_info(AppState& app, const LiveRoom& room, QueryTrigger trigger,
                                      const std::optional<QueryRecovery>& recovery) {
    return app.douyin.query_room(room_link(room.room_id), load_settings(), trigger, app.tasks.token(), recovery);
}

Result<LiveRoom> save_room_info(AppState& app, Id room_id, const RoomInfo& info) {
    return update_room_info(*app.database.lock(), room_id, info);
}

}  // namespace reelkeeper
