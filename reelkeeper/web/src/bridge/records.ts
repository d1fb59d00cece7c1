// The records that the program sends, key for key. The page never changes one: it replaces it.

export type AutoMonitorMode = "window" | "continuous";

export interface LiveRoom {
    id: number;
    platform: string;
    /** Douyin's id for the room. Every other record refers to a room by `id`. */
    room_id: string;
    anchor_name: string;
    recording_folder: string | null;
    room_title: string;
    cover_url: string;
    avatar_url: string;
    is_live: boolean;
    created_at: string;
    auto_record_enabled: boolean;
    auto_monitor_mode: AutoMonitorMode;
    auto_record_retry_at: string | null;
    auto_record_error: string | null;
    auto_record_revision: number;
    auto_record_daily_time: string | null;
    auto_record_until: string | null;
    last_schedule_trigger_date: string | null;
}

export type TaskStatus = "waiting" | "recording" | "finalizing" | "completed" | "failed" | "interrupted";
export type ConversionState = "idle" | "queued" | "converting" | "failed";
export type Trigger = "manual" | "auto";

export interface RecordTask {
    id: number;
    room_id: number;
    status: TaskStatus;
    /** UTC, written without a zone: "2026-12-21 16:30:00". */
    start_time: string;
    end_time: string | null;
    file_path: string | null;
    file_size: number | null;
    trigger: Trigger;
    recovery_from_task_id: number | null;
    segment_output: SegmentOutput | null;
    segments: RecordSegment[];
}

export interface RecordSegment {
    id: number;
    task_id: number;
    segment_index: number;
    file_path: string;
    file_size: number;
    start_time: string;
    end_time: string | null;
    status: Exclude<TaskStatus, "waiting" | "finalizing">;
    conversion_state: ConversionState;
    conversion_error: string | null;
    deleted: boolean;
}

export interface SegmentOutput {
    file_prefix: string;
    output_pattern: string;
    manifest_path: string;
    duration_secs: number;
}

export type RecoveryPhase =
    "confirming" | "waiting" | "starting" | "recording" | "stable" | "offline" | "exhausted" | "cancelled" | "failed";

export interface RecoveryRecord {
    recovery_id: number;
    room_id: number;
    from_task_id: number;
    task_id: number;
    trigger: Trigger;
    phase: RecoveryPhase;
    attempts: number;
    next_attempt_at: string | null;
    deadline: string;
    last_error: string | null;
    revision: number;
    media_received: boolean;
}

export type Quality = "ORIGIN" | "FULL_HD1" | "HD1" | "SD2" | "SD1";

export interface AppSettings {
    proxy: string;
    cookie: string;
    quality: Quality;
    recordings_dir: string;
    organize_recordings_by_anchor: boolean;
    db_path: string;
    auto_convert_mp4: boolean;
    segment_recording_enabled: boolean;
    segment_duration_minutes: number;
    ffmpeg_reconnect_enabled: boolean;
    recording_recovery_enabled: boolean;
    recording_recovery_timeout_secs: number;
    ffmpeg_rw_timeout_secs: number;
    ffmpeg_reconnect_max_retries: number;
    ffmpeg_reconnect_delay_max_secs: number;
    ffmpeg_reconnect_delay_total_max_secs: number;
    time_format_24h: boolean;
    time_display_mode: string;
    auto_check_interval_secs: number;
    auto_monitor_window_hours: number;
    auto_disable_after_record: boolean;
    notify_updates: boolean;
    close_behavior: "exit" | "tray";
    launch_on_startup: boolean;
    log_max_size_mib: number;
    log_backup_count: number;
    api_log_enabled: boolean;
    api_log_max_size_mib: number;
    api_log_backup_count: number;
}

export interface RecordingStatusEvent {
    task: RecordTask;
    room: LiveRoom | null;
    reason: string;
    message: string | null;
}

export interface RoomAutoRecordingEvent {
    room: LiveRoom;
    reason: string;
    message: string | null;
}

export interface LifecycleStatus {
    exiting: boolean;
    revision: number;
    message: string | null;
}

export interface RecordingLogInfo {
    directory: string;
    last_error: string | null;
    api_last_error: string | null;
}

export interface UpdateInfo {
    current_version: string;
    latest_version: string;
    release_url: string;
}
