import { computed, onMounted, onUnmounted, ref, watch, type Ref } from "vue";
import { rowOffsets, rowsBetween } from "../../helpers/rowLayout";

/** Rendered beyond both edges of the window, so that fast scrolling shows no gap. */
const OVERSCAN_PX = 400;

/** Picks the rows of a list that are in the window as the page scrolls. The caller gives `list` the returned height and places each row in it. */
export function useVisibleRows<Row>(
    list: Readonly<Ref<HTMLElement | null>>,
    rows: Readonly<Ref<readonly Row[]>>,
    heightOf: (row: Row) => number,
) {
    // The window's edges, measured from the top of the list.
    const windowTop = ref(0);
    const windowBottom = ref(0);
    /** True when rows come and go because the data changed, false when they are only scrolled past. */
    const rowsChanged = ref(false);

    const offsets = computed(() => rowOffsets(rows.value, heightOf));
    const height = computed(() => offsets.value.at(-1)!);
    const visible = computed(() => {
        const { first, end } = rowsBetween(
            offsets.value,
            windowTop.value - OVERSCAN_PX,
            windowBottom.value + OVERSCAN_PX,
        );
        return rows.value
            .slice(first, end)
            .map((row, index) => ({ row, top: offsets.value[first + index]!, height: heightOf(row) }));
    });

    function measure() {
        if (!list.value) return;
        rowsChanged.value = false;
        windowTop.value = -list.value.getBoundingClientRect().top;
        windowBottom.value = windowTop.value + window.innerHeight;
    }

    watch(rows, () => (rowsChanged.value = true));

    // The list also moves when something above it grows or shrinks, which changes the height of the page.
    const pageObserver = new ResizeObserver(measure);
    onMounted(() => {
        measure();
        pageObserver.observe(document.body);
        window.addEventListener("scroll", measure, { passive: true });
        window.addEventListener("resize", measure);
    });
    onUnmounted(() => {
        pageObserver.disconnect();
        window.removeEventListener("scroll", measure);
        window.removeEventListener("resize", measure);
    });

    return { visible, height, rowsChanged };
}
