/*
 * Turns the shared records into JSON, one `to_json` overload for each, which the JSON library
 * finds by the argument's type. The members keep the order of the assignments, because
 * `OrderedJson` preserves insertion order. A task pulls in the overloads for its segment plan and
 * its segments, so one conversion yields the whole tree. The keys are plain strings, so renaming a
 * field in the struct leaves the output as it was.
 */
#include "store/records.h"

#include "store/json.h"

namespace reelkeeper {

void to_json(OrderedJson& json, const LiveRoom& room) {
    json["id"] = room.id;
    json["platform"] = room.platform;
    // This is the platform's own id, a text; the row's number is `id` above.
    json["room_id"] = room.room_id;
    json["anchor_name"] = room.anchor_name;
    json["recording_folder"] = room.recording_folder;
    json["room_title"] = room.room_title;
    json["cover_url"] = room.cover_url;
    json["avatar_url"] = room.avatar_url;
    json["is_live"] = room.is_live;
    json["created_at"] = room.created_at;
    json["auto_record_enabled"] = room.auto_record_enabled;
    json["auto_monitor_mode"] = room.auto_monitor_mode;
    json["auto_record_retry_at"] = room.auto_record_retry_at;
    json["auto_record_error"] = room.auto_record_error;
    json["auto_record_revision"] = room.auto_record_revision;
    json["auto_record_daily_time"] = room.auto_record_daily_time;
    json["auto_record_until"] = room.auto_record_until;
    json["last_schedule_trigger_date"] = room.last_schedule_trigger_date;
}

void to_json(OrderedJson& json, const SegmentOutput& plan) {
    json["file_prefix"] = plan.file_prefix;
    json["output_pattern"] = plan.output_pattern;
    json["manifest_path"] = plan.manifest_path;
    json["duration_secs"] = plan.duration_secs;
}

void to_json(OrderedJson& json, const RecordSegment& segment) {
    json["id"] = segment.id;
    json["task_id"] = segment.task_id;
    json["segment_index"] = segment.segment_index;
    json["file_path"] = segment.file_path;
    json["file_size"] = segment.file_size;
    json["start_time"] = segment.start_time;
    json["end_time"] = segment.end_time;
    json["status"] = segment.status;
    json["conversion_state"] = segment.conversion_state;
    json["conversion_error"] = segment.conversion_error;
    // A deleted segment is still written, with this flag set, so a reader that wants existing
    // files has to filter by it.
    json["deleted"] = segment.deleted;
}

void to_json(OrderedJson& json, const RecordTask& task) {
    json["id"] = task.id;
    // Here the key holds the number of the room's row, which matches `id` of a `LiveRoom` and not
    // its `room_id`.
    json["room_id"] = task.room_id;
    json["status"] = task.status;
    json["start_time"] = task.start_time;
    json["end_time"] = task.end_time;
    json["file_path"] = task.file_path;
    json["file_size"] = task.file_size;
    json["trigger"] = task.trigger;
    json["recovery_from_task_id"] = task.recovery_from_task_id;
    json["segment_output"] = task.segment_output;
    json["segments"] = task.segments;
}

void to_json(OrderedJson& json, const RecoveryRecord& record) {
    json["recovery_id"] = record.recovery_id;
    json["room_id"] = record.room_id;
    json["from_task_id"] = record.from_task_id;
    json["task_id"] = record.task_id;
    json["trigger"] = record.trigger;
    json["phase"] = record.phase;
    json["attempts"] = record.attempts;
    // Both branches must have one type, hence the explicit `OrderedJson`. Without a planned
    // attempt the key remains, with null as its value. Times are formatted by hand here and for
    // the deadline, while the other records already hold theirs as text.
    json["next_attempt_at"] =
        record.next_attempt_at ? OrderedJson(platform::format_rfc3339(*record.next_attempt_at)) : OrderedJson();
    json["deadline"] = platform::format_rfc3339(record.deadline);
    json["last_error"] = record.last_error;
    json["revision"] = record.revision;
    json["media_received"] = record.media_received;
}

}  // namespace reelkeeper
