import { readonly, shallowRef } from "vue";
import { invoke, listen, type Unlisten } from "../bridge";
import type { LifecycleStatus } from "../bridge/records";
import { toast } from "../feedback";

const MESSAGE_DURATION_MS = 8000;

/** Follows whether the program is exiting, and shows the failures that it reports outside any command. */
export function useLifecycle() {
    const status = shallowRef<LifecycleStatus>({ exiting: false, revision: -1, message: null });
    let subscription: Promise<Unlisten> | undefined;

    function accept(incoming: LifecycleStatus) {
        if (incoming.revision <= status.value.revision) return;
        status.value = incoming;
        if (incoming.message) toast({ type: "error", message: incoming.message }, MESSAGE_DURATION_MS);
    }

    async function start() {
        try {
            subscription = listen("lifecycle-status-changed", accept);
            await subscription;
            accept(await invoke("get_lifecycle_status"));
        } catch (error) {
            console.error("读取程序状态失败:", error);
        }
    }

    async function stop() {
        (await subscription)?.();
    }

    return { status: readonly(status), start, stop };
}
