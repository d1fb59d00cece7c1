import type { LiveRoom } from "../../bridge/records";
import { askToConfirm, attempt, toastSuccess } from "../../feedback";
import { useRecorderStore } from "../../store/recorder";

/** Deletes a room. When it still has a history, the user is asked before that goes with it. */
export function removeRoom({ id, anchor_name }: LiveRoom): Promise<void> {
    const store = useRecorderStore();
    return attempt("删除失败", async () => {
        try {
            await store.deleteRoom(id);
        } catch (error) {
            // The program marks this refusal by its wording alone.
            if (!String(error).includes("录制任务")) throw error;
            const question = `该房间还有录制任务，删除房间会同时删除所有关联的任务记录。确定删除「${anchor_name}」吗？`;
            if (!(await askToConfirm("确认删除", question, "确定删除"))) return;
            await store.deleteRoom(id, true);
        }
        toastSuccess("删除成功");
    });
}
