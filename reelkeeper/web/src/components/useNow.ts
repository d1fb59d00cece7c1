import { onMounted, onUnmounted, ref, type Ref } from "vue";

/** The time in milliseconds, moved on every second while the calling component is shown. */
export function useNow(): Ref<number> {
    const now = ref(Date.now());
    let timer: number | undefined;
    onMounted(() => (timer = window.setInterval(() => (now.value = Date.now()), 1000)));
    onUnmounted(() => window.clearInterval(timer));
    return now;
}
