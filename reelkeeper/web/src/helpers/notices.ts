// What the user is told about an event or a result, and how loudly.

import type { RecordingStatusEvent, RecoveryRecord, RoomAutoRecordingEvent } from "../bridge/records";

export interface Notice {
    type: "success" | "info" | "warning" | "error";
    message: string;
}

export function recordingNotice({ reason, message }: RecordingStatusEvent): Notice | null {
    if (!message) return null;
    // A recording that ended well can still report a failed conversion in its message.
    const warning: Notice | null = message.includes("失败") ? { type: "warning", message } : null;
    switch (reason) {
        case "auto_started":
            return { type: "success", message };
        case "stream_ended":
            return warning ?? { type: "success", message };
        case "manual_stop":
        case "conversion_finished":
            return warning;
        case "interrupted":
            return { type: "warning", message };
        case "failed":
            return { type: "error", message };
        default:
            return null;
    }
}

export function autoRecordingNotice({ reason, message }: RoomAutoRecordingEvent): Notice | null {
    if (!message) return null;
    if (["enabled", "scheduled", "schedule_triggered", "configured"].includes(reason))
        return { type: "success", message };
    if (["paused", "window_expired", "backoff"].includes(reason)) return { type: "warning", message };
    return { type: "info", message };
}

/** For `incoming` replacing `held`. Each restarted recording is announced once, when its first media arrives. */
export function recoveryNotice(held: RecoveryRecord | undefined, incoming: RecoveryRecord): Notice | null {
    const { phase } = incoming;
    if (phase === "exhausted" || phase === "failed") {
        return { type: "warning", message: `断流恢复已结束：${incoming.last_error || "无法继续录制"}` };
    }
    const receiving = incoming.media_received && (phase === "recording" || phase === "stable");
    const announced = held?.media_received && held.task_id === incoming.task_id;
    if (!receiving || announced) return null;
    return { type: "success", message: "断流恢复成功，已收到媒体数据，正在保存到新文件" };
}

export interface RefreshSummary {
    total: number;
    eligible: number;
    succeeded: number;
    failed: number;
}

export function refreshNotice({ total, eligible, succeeded, failed }: RefreshSummary): Notice {
    if (total === 0) return { type: "info", message: "暂无房间，请先添加直播间。" };
    if (eligible === 0) return { type: "info", message: "所有房间均已开启自动录制，无需手动刷新。" };
    if (failed > 0) return { type: "warning", message: `刷新完成：成功 ${succeeded} 个，失败 ${failed} 个。` };
    return { type: "success", message: `已刷新 ${succeeded} 个房间。` };
}
