/*
 * Gives store tests a fresh database under the test's home folder, with one room and helpers that
 * add tasks to it. The helpers go through the store's own functions, then fix the start time so
 * that expected times can be written out.
 */
#pragma once

#include "home.h"
#include "store/database.h"
#include "store/rooms.h"
#include "store/segment_store.h"
#include "store/tasks.h"

namespace reelkeeper {

/// A test with a database file that holds one room.
class StoredRoom : public InHome {
protected:
    Id add_task(TaskStatus status, const OptionalText& file = {}) {
        const Id id = must(insert_task(db, room_id, Trigger::manual));
        must(set_task_status_and_file(db, id, status, file));
        must(db.execute("UPDATE record_tasks SET start_time = '2024-05-01 08:00:00' WHERE id = ?1", {id}));
        return id;
    }

    /// A recording task in hourly parts, of which `parts` are on disk, ten bytes each.
    RecordTask add_segmented_task(std::string_view folder, std::uint32_t parts, std::string_view manifest = {}) {
        const Id id = add_task(TaskStatus::recording);
        const SegmentOutput plan = make_segment_output(home / folder, "x_1", 3600);
        must(save_segment_output(db, id, plan));
        must(platform::create_folders(Path(plan.manifest_path).parent()));
        must(platform::write_file(plan.manifest_path, manifest));
        // Parts are numbered from 1, as in the manifest.
        for (std::uint32_t index = 1; index <= parts; ++index)
            must(platform::write_file(segment_path(plan, index), "0123456789"));
        // Registers part 1 alone; any others exist only as files, for a sync or a repair to
        // discover.
        must(register_segment(db, id, 1, segment_path(plan, 1), "2024-05-01 08:00:00"));
        return task(id);
    }

    RecordTask task(Id id) { return must(get_task(db, id)); }

    // Has to stay above `room_id`, whose initialiser uses it: members are initialised in the order
    // of their declaration.
    Database db = must(open_database(home / "data" / "rooms.db"));
    const Id room_id = must(insert_room(db, {.room_id = "123", .anchor_name = "主播\"甲", .room_title = "标题"}));
};

}  // namespace reelkeeper
