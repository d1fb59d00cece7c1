import type { ConversionState, RecordSegment, RecordTask, TaskStatus } from "../bridge/records";

/** One file of the history: a whole task, or one segment of a segmented task. */
export interface TaskRow extends Pick<
    RecordTask,
    "id" | "status" | "start_time" | "file_path" | "trigger" | "recovery_from_task_id"
> {
    rowKey: string;
    segmentId?: number;
    segmentIndex?: number;
    conversionState?: ConversionState;
    conversionError?: string | null;
}

/** Newest first. */
export function buildTaskRows(tasks: readonly RecordTask[]): TaskRow[] {
    const rows: TaskRow[] = [];
    for (const task of tasks) {
        if (!task.segment_output || task.segments.length === 0) {
            rows.push(taskRow(task));
            continue;
        }
        for (const segment of task.segments) {
            if (!segment.deleted) rows.push(segmentRow(task, segment));
        }
    }
    return rows.sort(newestFirst);
}

function taskRow({ id, status, start_time, file_path, trigger, recovery_from_task_id }: RecordTask): TaskRow {
    return { rowKey: `task-${id}`, id, status, start_time, file_path, trigger, recovery_from_task_id };
}

function segmentRow(task: RecordTask, segment: RecordSegment): TaskRow {
    const closing = task.status === "finalizing" && segment.status === "recording";
    return {
        rowKey: `segment-${segment.id}`,
        id: task.id,
        status: closing || isConverting(segment) ? "finalizing" : segment.status,
        start_time: segment.start_time,
        file_path: segment.file_path,
        trigger: task.trigger,
        recovery_from_task_id: task.recovery_from_task_id,
        segmentId: segment.id,
        segmentIndex: segment.segment_index,
        conversionState: segment.conversion_state,
        conversionError: segment.conversion_error,
    };
}

function newestFirst(a: TaskRow, b: TaskRow): number {
    if (a.start_time !== b.start_time) return a.start_time < b.start_time ? 1 : -1;
    return b.id - a.id || (b.segmentIndex ?? 0) - (a.segmentIndex ?? 0);
}

export function isConverting({ conversion_state }: RecordSegment): boolean {
    return conversion_state === "queued" || conversion_state === "converting";
}

/** True while the program is still writing the file. */
export function isInProgress(status: TaskStatus): boolean {
    return status === "recording" || status === "finalizing";
}

export function hasFinishedFile({ file_path, status }: TaskRow): boolean {
    return Boolean(file_path) && (status === "completed" || status === "interrupted" || status === "failed");
}

export function fileName(path: string): string {
    return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

const conversionLabels: Partial<Record<ConversionState, string>> = {
    queued: "等待转换",
    converting: "转换中",
    failed: "转换失败 · FLV 已保留",
};

const statusLabels: Record<string, string> = {
    waiting: "等待中",
    recording: "录制中",
    finalizing: "结束处理中",
    completed: "已完成",
    interrupted: "录制中断",
    failed: "失败",
} satisfies Record<TaskStatus, string>;

export function statusLabel(status: string, conversionState: ConversionState = "idle"): string {
    return conversionLabels[conversionState] ?? statusLabels[status] ?? status;
}
