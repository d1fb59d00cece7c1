import { expect, test } from "vitest";
import type { LiveRoom, RecoveryRecord } from "../src/bridge/records";
import { activeTasksByRoom, monitorSummary, type RoomActivity } from "../src/helpers/monitor";
import { refreshNotice } from "../src/helpers/notices";
import { recoveryStatusText } from "../src/helpers/recovery";
import { recovery, room, task } from "./records";

const now = Date.parse("2026-12-22T00:00:00Z");
const inSeconds = (seconds: number) => new Date(now + seconds * 1000).toISOString();
const on = { auto_record_enabled: true };
const continuous = { auto_monitor_mode: "continuous" } as const;
const daily = { auto_record_daily_time: "08:30" };

test.each<[string, Partial<LiveRoom>, Partial<RoomActivity>?]>([
    ["断流恢复期间暂停常规自动检测", { auto_record_error: "x" }, { recovering: true, recording: true }],
    ["限时监控已暂停 · 需要处理", { auto_record_error: "x" }, { recording: true }],
    ["限时监控 · 录制收尾中 · 监控已关闭", {}, { finishing: true }],
    ["持续监控 · 正在录制", { ...on, ...continuous, auto_record_error: "x" }, { recording: true }],
    ["限时监控 · 每天 08:30 开启", daily],
    ["持续监控 · 未开启", { ...continuous, ...daily }],
    ["持续监控 · 等待重试（约 2 分钟）", { ...on, ...continuous, auto_record_retry_at: inSeconds(61) }],
    ["限时监控 · 正在重试", { ...on, auto_record_retry_at: inSeconds(0) }],
    ["持续监控中 · 等待开播", { ...on, ...continuous }],
    ["限时监控 · 即将结束", on],
    ["限时监控 · 即将结束", { ...on, auto_record_until: "soon" }],
    ["监控剩余 1 分钟", { ...on, auto_record_until: inSeconds(30) }],
    ["监控剩余 1 小时", { ...on, auto_record_until: inSeconds(3600) }],
    ["监控剩余 1 小时 31 分 · 每天 08:30", { ...on, ...daily, auto_record_until: inSeconds(5410) }],
])("the monitor summary reads %s", (expected, changes, activity = {}) => {
    const idle = { recording: false, finishing: false, recovering: false };
    expect(monitorSummary(room(changes), { ...idle, ...activity }, now)).toBe(expected);
});

test.each<[string, Partial<RecoveryRecord>]>([
    ["正在确认直播状态", { phase: "confirming" }],
    ["正在重新录制", { phase: "starting" }],
    ["等待重试 · 3 秒后再次确认 · 已尝试 2 次", { next_attempt_at: inSeconds(2.1), attempts: 2 }],
    ["等待重试 · 0 秒后再次确认 · 已尝试 0 次", { next_attempt_at: inSeconds(-5) }],
    ["等待重试 · 120 秒后再次确认 · 已尝试 0 次", { deadline: inSeconds(120) }],
    ["", { phase: "recording" }],
])("the recovery line reads '%s'", (expected, changes) => {
    expect(recoveryStatusText(recovery(changes), now)).toBe(expected);
});

test("a room's first recording task outranks one that is being finalised", () => {
    const active = activeTasksByRoom([
        task({ id: 6, status: "finalizing" }),
        task({ id: 5, status: "recording" }),
        task({ id: 4, status: "recording" }),
        task({ id: 3, room_id: 2, status: "finalizing" }),
        task({ id: 2, room_id: 3, status: "waiting" }),
    ]);
    expect([1, 2, 3].map((roomId) => active.get(roomId)?.id)).toEqual([5, 3, undefined]);
});

test.each([
    [0, 0, 0, "info", "暂无房间，请先添加直播间。"],
    [3, 0, 0, "info", "所有房间均已开启自动录制，无需手动刷新。"],
    [4, 3, 1, "warning", "刷新完成：成功 2 个，失败 1 个。"],
    [4, 3, 0, "success", "已刷新 3 个房间。"],
])("refreshing %i rooms, %i eligible and %i failing, is a %s", (total, eligible, failed, type, message) => {
    expect(refreshNotice({ total, eligible, failed, succeeded: eligible - failed })).toEqual({ type, message });
});
