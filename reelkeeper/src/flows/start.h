#pragma once

#include <expected>
#include <optional>
#include <string>

#include "flows/app_state.h"

namespace reelkeeper {

struct StartRequest {
    Id room_id = 0;
    std::string stream_url;
    StoredWord<Trigger> trigger;
    /// For an automatic start: the room's revision when it was picked for the check.
    std::optional<std::int64_t> expected_auto_revision{};
    /// For a restart.
    std::optional<RecoveryHandle> recovery{};
};

struct StartError {
    enum class Kind {
        not_armed,  ///< Whoever wanted the recording no longer does, or the program is exiting.
        busy,
        empty_stream_url,
        failed,
    };

    StartError(std::string failure, Kind its_kind = Kind::failed) : kind(its_kind), text(std::move(failure)) {}

    Kind kind;
    std::string text;
    /// The revision at which a failed launch left the room. It raises it, and that is no change by somebody else.
    std::optional<std::int64_t> auto_revision;
};

/// Makes a task for a live room and starts FFmpeg on it. Takes the operation lock and the database lock.
[[nodiscard]] std::expected<RecordTask, StartError> start_recording(AppState& app, const StartRequest& request);

}  // namespace reelkeeper
