// Everything the page can ask of the program or hear from it.

import type {
    AppSettings,
    AutoMonitorMode,
    LifecycleStatus,
    LiveRoom,
    RecordingLogInfo,
    RecordingStatusEvent,
    RecordTask,
    RecoveryRecord,
    RoomAutoRecordingEvent,
    UpdateInfo,
} from "./records";

/** The commands of the program's dispatcher. */
interface RecorderCommands {
    get_rooms(): LiveRoom[];
    add_room(args: { url: string }): LiveRoom;
    refresh_room(args: { roomId: number }): LiveRoom;
    delete_room(args: { id: number; cascade: boolean }): null;
    get_room_task_count(args: { roomId: number }): number;
    get_tasks(): RecordTask[];
    delete_task(args: { id: number }): null;
    delete_segment(args: { segmentId: number }): null;
    start_record(args: { roomId: number }): RecordTask;
    stop_record(args: { taskId: number }): RecordTask;
    convert_to_mp4(args: { taskId: number }): string;
    convert_segment_to_mp4(args: { segmentId: number }): string;
    set_room_auto_record(args: { roomId: number; enabled: boolean }): LiveRoom;
    set_room_auto_config(args: { roomId: number; monitorMode: AutoMonitorMode; dailyTime: string | null }): LiveRoom;
    set_room_auto_schedule(args: { roomId: number; dailyTime: string | null }): LiveRoom;
    get_recording_recoveries(): RecoveryRecord[];
    cancel_recording_recovery(args: { roomId: number; recoveryId: number }): boolean;
    get_settings_cmd(): AppSettings;
    save_settings_cmd(args: { newSettings: AppSettings }): AppSettings;
    migrate_db_cmd(args: { newPath: string }): string;
    check_for_update(): UpdateInfo | null;
    get_recording_log_info(): RecordingLogInfo;
    get_lifecycle_status(): LifecycleStatus;
    is_autostart_available(): boolean;
}

/** The services of the desktop shell. */
interface ShellCommands {
    /** The program's version, without a leading "v". */
    "shell:version"(): string;
    /** Opens a web address in the system browser. */
    "shell:open_url"(args: { url: string }): null;
    /** Opens a file with its default program, or a folder in the file manager. */
    "shell:open_path"(args: { path: string }): null;
    /** Shows files selected in their folder. */
    "shell:reveal_paths"(args: { paths: string[] }): null;
}

export type Commands = RecorderCommands & ShellCommands;

/** Each event with its payload. */
export interface Events {
    "recording-status-changed": RecordingStatusEvent;
    "recording-segments-changed": RecordTask;
    "recording-recovery-changed": RecoveryRecord;
    "room-auto-recording-changed": RoomAutoRecordingEvent;
    "lifecycle-status-changed": LifecycleStatus;
}
