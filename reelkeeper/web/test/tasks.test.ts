import { describe, expect, test } from "vitest";
import type { RecordSegment, TaskStatus } from "../src/bridge/records";
import { rowOffsets, rowsBetween } from "../src/helpers/rowLayout";
import { buildTaskRows, fileName, statusLabel } from "../src/helpers/taskRows";
import { formatTaskTime } from "../src/helpers/taskTime";
import { segment, segmentedTask, task } from "./records";

describe("rows", () => {
    test("are one per file that is not deleted, by time, then task, then segment", () => {
        const parts = [1, 2, 3].map((index) => segment({ id: 10 + index, segment_index: index, deleted: index === 2 }));
        const rows = buildTaskRows([
            task({ id: 9, start_time: "2026-12-20 00:00:00" }),
            segmentedTask(parts, { id: 2 }),
            segmentedTask([segment({ deleted: true })], { id: 3 }),
            segmentedTask([], { id: 4 }),
            task({ id: 1, start_time: "2026-12-22 00:00:00" }),
        ]);
        expect(rows.map((row) => row.rowKey)).toEqual(["task-1", "task-4", "segment-13", "segment-11", "task-9"]);
        expect(rows[2]).toMatchObject({ id: 2, segmentId: 13, segmentIndex: 3, file_path: "/videos/a_part001.flv" });
    });

    test.each<[TaskStatus, Partial<RecordSegment>, TaskStatus, string]>([
        ["recording", { status: "recording" }, "recording", "录制中"],
        ["finalizing", { status: "recording" }, "finalizing", "结束处理中"],
        ["finalizing", {}, "completed", "已完成"],
        ["recording", { conversion_state: "queued" }, "finalizing", "等待转换"],
        ["completed", { conversion_state: "converting" }, "finalizing", "转换中"],
        ["completed", { conversion_state: "failed" }, "completed", "转换失败 · FLV 已保留"],
    ])("of a %s task with the segment %o count as %s", (taskStatus, changes, status, label) => {
        const row = buildTaskRows([segmentedTask([segment(changes)], { status: taskStatus })])[0]!;
        expect([row.status, statusLabel(row.status, row.conversionState)]).toEqual([status, label]);
    });

    test("name the file whichever separator its path uses", () => {
        expect(["D:\\a/b\\c.flv", "D:\\a/c.flv", "c.flv"].map(fileName)).toEqual(["c.flv", "c.flv", "c.flv"]);
    });

    test("are visible as soon as one pixel is", () => {
        const offsets = rowOffsets([10, 30, 10, 10], (height) => height);
        expect(rowsBetween(offsets, 10, 40)).toEqual({ first: 1, end: 2 });
        expect(rowsBetween(offsets, 9, 41)).toEqual({ first: 0, end: 3 });
        expect(rowsBetween(offsets, -100, 0)).toEqual({ first: 0, end: 0 });
        expect(rowsBetween(offsets, 59, 500)).toEqual({ first: 3, end: 4 });
        expect(rowsBetween([0], -100, 100)).toEqual({ first: 0, end: 0 });
    });
});

describe("a start time", () => {
    const stored = "2026-12-21 16:30:00";
    const absolute = { time_format_24h: true, time_display_mode: "absolute" };

    test.each([
        [stored, "2026-12-22T23:59+08:00", "00:30"],
        [stored, "2026-12-23T00:00+08:00", "22日 00:30"],
        [stored, "2027-01-01T00:00+08:00", "2026/12/22 00:30"],
        ["2026-03-04T09:05:00+08:00", "2026-12-04T12:00+08:00", "3/04 09:05"],
        ["not a time", "2026-12-22T00:00Z", "not a time"],
        ["", "2026-12-22T00:00Z", ""],
    ])("'%s' seen at %s reads '%s'", (text, seenAt, expected) => {
        expect(formatTaskTime(text, absolute, Date.parse(seenAt))).toBe(expected);
    });

    test.each([
        [stored, "12:30 AM"],
        ["2026-12-22 04:00:00", "12:00 PM"],
        ["2026-12-22 05:07:00", "1:07 PM"],
    ])("%s on the 12-hour dial reads %s", (text, expected) => {
        expect(formatTaskTime(text, { ...absolute, time_format_24h: false }, Date.parse("2026-12-22T08:00Z"))).toBe(
            expected,
        );
    });

    const day = 86_400;
    test.each([
        [-1, "00:30"],
        [59, "刚刚"],
        [60, "1 分钟前"],
        [3660, "1 小时前"],
        [day, "1 天前"],
        [30 * day, "1 个月前"],
        [364 * day, "12 个月前"],
        [400 * day, "1 年前"],
    ])("%i seconds old reads %s in relative mode", (age, expected) => {
        const now = Date.parse("2026-12-21T16:30:00Z") + age * 1000;
        expect(formatTaskTime(stored, { ...absolute, time_display_mode: "relative" }, now)).toBe(expected);
    });
});
