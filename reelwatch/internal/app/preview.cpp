#include "app/preview.h"

#include <fmt/format.h>

namespace reelwatch::app {

monitor::Snapshot seedPreview(platform::Time now) {
    using namespace std::chrono_literals;
    using monitor::Status;
    static constexpr Status statuses[] = {Status::recording, Status::recording, Status::offline,
                                          Status::offline,   Status::live,      Status::monitoringPaused};

    monitor::Snapshot snapshot{
        .Recording = 2, .MonitoringPaused = 1, .RecordingPaused = 1, .QueueTargets = 3, .Polling = true};
    for (int number = 1; const Status status : statuses) {
        monitor::Row& row = snapshot.Rows.emplace_back();
        row.Streamer = {
            .ID = fmt::format("demo_creator_{:02}", number),
            .Name = fmt::format("Demo creator {:02}", number),
            .Paused = status == Status::monitoringPaused,
            .RecordingPaused = status == Status::live,
            .LowPriority = number == 3,
            .AddedAt = now - 24h,
            .LastRecordedAt = now - (number - 1) * 1h,
        };
        row.Status = status;
        row.Live = status == Status::recording || status == Status::live;
        row.LastCheck = row.LiveCheckedAt = now - 1min;
        if (status == Status::recording) {
            row.StartedAt = now - (number == 1 ? 14min : 25min);
        } else {
            row.NextCheck = now + 30s + number * 15s;
        }
        ++number;
    }
    return snapshot;
}

}  // namespace reelwatch::app
