// Plain records that a test changes only where it matters.

import type { LiveRoom, RecordSegment, RecordTask, RecoveryRecord } from "../src/bridge/records";

function builder<Record>(plain: Record) {
    return (changes: Partial<Record> = {}): Record => ({ ...plain, ...changes });
}

export const room = builder<LiveRoom>({
    id: 1,
    platform: "douyin",
    room_id: "123456",
    anchor_name: "小满",
    recording_folder: null,
    room_title: "夜谈",
    cover_url: "",
    avatar_url: "",
    is_live: false,
    created_at: "2026-12-01 00:00:00",
    auto_record_enabled: false,
    auto_monitor_mode: "window",
    auto_record_retry_at: null,
    auto_record_error: null,
    auto_record_revision: 0,
    auto_record_daily_time: null,
    auto_record_until: null,
    last_schedule_trigger_date: null,
});

export const task = builder<RecordTask>({
    id: 1,
    room_id: 1,
    status: "completed",
    start_time: "2026-12-21 16:30:00",
    end_time: null,
    file_path: "/videos/a.flv",
    file_size: null,
    trigger: "manual",
    recovery_from_task_id: null,
    segment_output: null,
    segments: [],
});

export const segment = builder<RecordSegment>({
    id: 1,
    task_id: 1,
    segment_index: 1,
    file_path: "/videos/a_part001.flv",
    file_size: 0,
    start_time: "2026-12-21 16:30:00",
    end_time: null,
    status: "completed",
    conversion_state: "idle",
    conversion_error: null,
    deleted: false,
});

export function segmentedTask(segments: RecordSegment[], changes: Partial<RecordTask> = {}): RecordTask {
    const segment_output = { file_prefix: "a", output_pattern: "a%03d.flv", manifest_path: "a.csv", duration_secs: 60 };
    return task({ segment_output, segments, ...changes });
}

export const recovery = builder<RecoveryRecord>({
    recovery_id: 1,
    room_id: 1,
    from_task_id: 1,
    task_id: 1,
    trigger: "manual",
    phase: "waiting",
    attempts: 0,
    next_attempt_at: null,
    deadline: "2026-12-22T00:02:00Z",
    last_error: null,
    revision: 1,
    media_received: false,
});
