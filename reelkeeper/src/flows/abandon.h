#pragma once

#include "flows/app_state.h"

// Closes the row of work that an error has cut short, which would otherwise keep its room busy. If the database refuses
// that too, as on a full disk, a task tries again until it succeeds. Quitting does not wait for that task.
//
// The caller holds the database lock, and nothing works on the row any more. A row that is closed is left alone.

namespace reelkeeper {

/// Repairs a running task as the next start would.
void abandon_task(AppState& app, Connection& db, Id task_id, const std::string& error);

// These keep the FLV even if the MP4 was made: by the time they succeed, the user may have deleted that to make room.

/// Gives the task the status that it had `before` its conversion.
void abandon_task_conversion(AppState& app, Connection& db, const RecordTask& before);
void abandon_segment_conversion(AppState& app, Connection& db, Id segment_id, const std::string& error);

}  // namespace reelkeeper
