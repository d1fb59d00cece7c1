import type { LiveRoom, RecordTask } from "../bridge/records";

const MINUTE_MS = 60_000;

/** The task that keeps each room busy, by room id: its first recording task, else one that is being finalised. */
export function activeTasksByRoom(tasks: readonly RecordTask[]): Map<number, RecordTask> {
    const active = new Map<number, RecordTask>();
    for (const task of tasks) {
        if (task.status !== "recording" && task.status !== "finalizing") continue;
        if (active.get(task.room_id)?.status !== "recording") active.set(task.room_id, task);
    }
    return active;
}

export interface RoomActivity {
    recording: boolean;
    finishing: boolean;
    recovering: boolean;
}

/** The line that says what automatic recording is doing for a room at `now`. */
export function monitorSummary(room: LiveRoom, activity: RoomActivity, now: number): string {
    const continuous = room.auto_monitor_mode === "continuous";
    const mode = continuous ? "持续监控" : "限时监控";
    const enabled = room.auto_record_enabled;
    const dailyTime = room.auto_record_daily_time;
    const switchedOff = enabled ? "" : " · 监控已关闭";

    if (activity.recovering) return "断流恢复期间暂停常规自动检测";
    if (room.auto_record_error && !enabled) return `${mode}已暂停 · 需要处理`;
    if (activity.finishing) return `${mode} · 录制收尾中${switchedOff}`;
    if (activity.recording) return `${mode} · 正在录制${switchedOff}`;
    if (!enabled) return !continuous && dailyTime ? `限时监控 · 每天 ${dailyTime} 开启` : `${mode} · 未开启`;
    if (room.auto_record_retry_at) {
        const minutes = minutesUntil(room.auto_record_retry_at, now);
        return minutes > 0 ? `${mode} · 等待重试（约 ${minutes} 分钟）` : `${mode} · 正在重试`;
    }
    if (continuous) return "持续监控中 · 等待开播";

    const minutesLeft = minutesUntil(room.auto_record_until, now);
    if (minutesLeft === 0) return "限时监控 · 即将结束";
    return `监控剩余 ${durationText(minutesLeft)}` + (dailyTime ? ` · 每天 ${dailyTime}` : "");
}

/** Rounded up; 0 for a time that is missing, unreadable or past. */
function minutesUntil(time: string | null, now: number): number {
    const due = Date.parse(time ?? "");
    return due > now ? Math.ceil((due - now) / MINUTE_MS) : 0;
}

function durationText(minutes: number): string {
    if (minutes < 60) return `${minutes} 分钟`;
    const rest = minutes % 60;
    return `${Math.floor(minutes / 60)} 小时` + (rest > 0 ? ` ${rest} 分` : "");
}
