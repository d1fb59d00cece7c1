import { attempt, toastSuccess } from "../feedback";
import { useRecorderStore } from "../store/recorder";

/** What both stop buttons do. A recording that ends badly is reported by its status event instead. */
export function stopRecording(taskId: number): Promise<void> {
    return attempt("停止失败", async () => {
        const task = await useRecorderStore().stopRecord(taskId);
        if (task.status === "completed") toastSuccess("录制已停止");
    });
}
