// Where the rows of a long list lie, so that only those on screen need to exist.

/** The top of each row, followed by the bottom of the last one. */
export function rowOffsets<Row>(rows: readonly Row[], heightOf: (row: Row) => number): number[] {
    let bottom = 0;
    return [0, ...rows.map((row) => (bottom += heightOf(row)))];
}

/** The rows `first` up to but excluding `end` are those that lie at least partly between `top` and `bottom`. */
export function rowsBetween(offsets: readonly number[], top: number, bottom: number): { first: number; end: number } {
    const count = offsets.length - 1;
    return {
        first: firstIndexWhere(count, (row) => offsets[row + 1]! > top),
        end: firstIndexWhere(count, (row) => offsets[row]! >= bottom),
    };
}

/** Binary search; `count` when `holds` is true nowhere. */
function firstIndexWhere(count: number, holds: (index: number) => boolean): number {
    let low = 0;
    let high = count;
    while (low < high) {
        const middle = (low + high) >>> 1;
        if (holds(middle)) high = middle;
        else low = middle + 1;
    }
    return low;
}
