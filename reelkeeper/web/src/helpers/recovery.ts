import type { RecoveryRecord } from "../bridge/records";

export function isNewerRecovery(held: RecoveryRecord | undefined, incoming: RecoveryRecord): boolean {
    if (!held) return true;
    if (incoming.recovery_id !== held.recovery_id) return incoming.recovery_id > held.recovery_id;
    return incoming.revision > held.revision;
}

/** True while the program is still trying to get the stream back. */
export function isRecoveryActive(record: RecoveryRecord | undefined): boolean {
    return record?.phase === "confirming" || record?.phase === "waiting" || record?.phase === "starting";
}

export function recoveryStatusText(record: RecoveryRecord | undefined, now: number): string {
    switch (record?.phase) {
        case "confirming":
            return "正在确认直播状态";
        case "starting":
            return "正在重新录制";
        case "waiting": {
            const due = Date.parse(record.next_attempt_at || record.deadline);
            const seconds = due > now ? Math.ceil((due - now) / 1000) : 0;
            return `等待重试 · ${seconds} 秒后再次确认 · 已尝试 ${record.attempts} 次`;
        }
        default:
            return "";
    }
}
