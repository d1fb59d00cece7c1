import { ref, type Ref } from "vue";

// One clock for the whole page, so that all that follows it is redrawn together.
const now = ref(Date.now());
window.setInterval(() => (now.value = Date.now()), 1000);

/** The time in milliseconds, moved on every second. */
export function useNow(): Ref<number> {
    return now;
}
