// Toasts and questions. Every message is inserted as text, never as markup.

import { ElMessage, ElMessageBox } from "element-plus";
import type { Notice } from "./helpers/notices";

export function toast(notice: Notice | null, durationMs = 3000): void {
    if (notice) ElMessage({ ...notice, duration: durationMs, plain: true });
}

export function toastSuccess(message: string): void {
    toast({ type: "success", message });
}

/** Runs what the user asked for. A failure is shown as "`failure`: the program's text". */
export async function attempt(failure: string, action: () => Promise<unknown>): Promise<void> {
    try {
        await action();
    } catch (error) {
        toast({ type: "error", message: `${failure}: ${error}` }, 5000);
    }
}

/** False when the user cancels or closes the box. */
export function askToConfirm(title: string, question: string, confirmButtonText: string): Promise<boolean> {
    return ElMessageBox.confirm(question, title, { type: "warning", confirmButtonText, cancelButtonText: "取消" }).then(
        () => true,
        () => false,
    );
}
