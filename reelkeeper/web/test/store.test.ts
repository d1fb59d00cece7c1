import { ElMessage, ElMessageBox } from "element-plus";
import { createPinia, setActivePinia } from "pinia";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { LiveRoom, RecoveryRecord, UpdateInfo } from "../src/bridge/records";
import { removeRoom } from "../src/components/rooms/removeRoom";
import { initialSettings } from "../src/helpers/settings";
import { useLifecycle } from "../src/store/lifecycle";
import { useRecorderStore } from "../src/store/recorder";
import { recovery, room, segment, segmentedTask, task } from "./records";
import { shell } from "./shell";

vi.mock("element-plus", () => ({ ElMessage: vi.fn(), ElMessageBox: { confirm: vi.fn() } }));

let store: ReturnType<typeof useRecorderStore>;

const ids = (records: readonly { id: number }[]) => records.map(({ id }) => id);
const callsOf = (command: string) => shell.calls.filter(([name]) => name === command).map(([, args]) => args);
const toasts = () =>
    vi.mocked(ElMessage).mock.calls.map(([options]) => {
        const { type, message } = options as { type: string; message: string };
        return `${type}: ${message}`;
    });

beforeEach(async () => {
    vi.resetAllMocks();
    for (const level of ["error", "warn", "debug"] as const) vi.spyOn(console, level).mockImplementation(() => {});
    shell.answers = { get_recording_recoveries: () => [] };
    shell.calls = [];
    store = useRecorderStore(setActivePinia(createPinia()));
    await store.listenRecordingEvents();
});

afterEach(() => store.stopListeningRecordingEvents());

describe("rooms", () => {
    const announce = (changes: Partial<LiveRoom>) =>
        shell.emit("room-auto-recording-changed", { room: room(changes), reason: "state_changed", message: null });

    test("are replaced by the same revision but not by an older one", () => {
        announce({ auto_record_revision: 5, room_title: "held" });
        announce({ auto_record_revision: 4, room_title: "stale" });
        expect(store.rooms[0]?.room_title).toBe("held");
        announce({ auto_record_revision: 5, room_title: "refreshed" });
        expect(store.rooms.map(({ room_title }) => room_title)).toEqual(["refreshed"]);
    });

    test("keep their order and newer revisions through a load, which drops the missing ones", async () => {
        store.rooms = [room({ id: 3, auto_record_revision: 2 }), room({ id: 2 })];
        shell.answers.get_rooms = () => [room({ id: 1 }), room({ id: 3, auto_record_revision: 1 })];
        await store.loadRooms();
        expect(store.rooms).toEqual([room({ id: 3, auto_record_revision: 2 }), room({ id: 1 })]);
    });

    test("are refreshed in one shared run that skips those on auto-record", async () => {
        store.rooms = [room({ id: 1 }), room({ id: 2 }), room({ id: 3, auto_record_enabled: true })];
        shell.answers.refresh_room = ({ roomId }) => (roomId === 1 ? room({ is_live: true }) : Promise.reject("超时"));
        const runs = [store.refreshAllRooms(), store.refreshAllRooms()];
        expect(store.isRefreshingAll).toBe(true);
        const summary = { total: 3, eligible: 2, succeeded: 1, failed: 1 };
        expect(await Promise.all(runs)).toEqual([summary, summary]);
        expect(callsOf("refresh_room")).toEqual([{ roomId: 1 }, { roomId: 2 }]);
        expect([store.isRefreshingAll, store.rooms[0]?.is_live]).toEqual([false, true]);

        await store.refreshAllRooms();
        expect(callsOf("refresh_room")).toHaveLength(4);
    });

    test("stay deleted when a refresh answers late", async () => {
        store.rooms = [room({ id: 1 })];
        shell.answers.delete_room = () => null;
        shell.answers.refresh_room = () => store.deleteRoom(1).then(() => room({ id: 1 }));
        await store.refreshRoom(1);
        expect(store.rooms).toEqual([]);
    });

    const hasTasks = "该房间还有 1 个录制任务，请确认删除";
    test.each([
        { name: "confirmed", refusals: [hasTasks], confirms: true, left: [2], shown: ["success: 删除成功"] },
        { name: "cancelled", refusals: [hasTasks], confirms: false, left: [1, 2], shown: [] },
        {
            name: "confirmed but failing",
            refusals: [hasTasks, "磁盘已满"],
            confirms: true,
            left: [1, 2],
            shown: ["error: 删除失败: 磁盘已满"],
        },
        {
            name: "refused outright",
            refusals: ["正在录制"],
            confirms: true,
            left: [1, 2],
            shown: ["error: 删除失败: 正在录制"],
        },
    ])("deleting one with a history: $name", async ({ refusals, confirms, left, shown }) => {
        store.rooms = [room({ id: 1 }), room({ id: 2 })];
        store.tasks = [task({ id: 1, room_id: 1 }), task({ id: 2, room_id: 2 })];
        shell.answers.delete_room = ({ cascade }) => {
            const refusal = refusals[cascade ? 1 : 0];
            return refusal ? Promise.reject(refusal) : null;
        };
        vi.mocked(ElMessageBox.confirm).mockImplementation(() =>
            confirms ? Promise.resolve("confirm" as never) : Promise.reject("cancel"),
        );
        await removeRoom(room({ id: 1 }));
        expect([ids(store.rooms), ids(store.tasks), toasts()]).toEqual([left, left, shown]);
    });
});

describe("tasks", () => {
    test("go first when new and stay in place when changed", () => {
        store.tasks = [task({ id: 2 }), task({ id: 1 })];
        expect(store.isBusy).toBe(false);
        shell.emit("recording-status-changed", { task: task({ id: 3 }), room: room(), reason: "x", message: null });
        shell.emit("recording-segments-changed", segmentedTask([segment({ conversion_state: "queued" })], { id: 1 }));
        expect([ids(store.tasks), ids(store.rooms), store.isBusy]).toEqual([[3, 2, 1], [1], true]);
    });

    test("are reloaded before a failed start is reported", async () => {
        shell.answers.start_record = () => Promise.reject("找不到 FFmpeg");
        shell.answers.get_tasks = () => [task({ id: 7, status: "waiting" })];
        await expect(store.startRecord(1)).rejects.toBe("找不到 FFmpeg");
        expect(ids(store.tasks)).toEqual([7]);
    });
});

describe("events", () => {
    test.each([
        ["stream_ended", "直播已结束", "success"],
        ["stream_ended", "直播已结束，转换失败", "warning"],
        ["conversion_finished", "转换完成", null],
        ["conversion_finished", "转换失败", "warning"],
        ["manual_stop", "已停止", null],
        ["manual_stop", "转换失败", "warning"],
        ["auto_started", "已开始", "success"],
        ["interrupted", "已中断", "warning"],
        ["failed", "出错", "error"],
        ["failed", "", null],
        ["finalizing", "收尾", null],
    ])("the recording reason %s with '%s' is shown as %s", (reason, message, type) => {
        shell.emit("recording-status-changed", { task: task(), room: null, reason, message });
        expect(toasts()).toEqual(type ? [`${type}: ${message}`] : []);
    });

    test("are handled once however often the store listens, and not after it stops", async () => {
        const announce = (reason: string) =>
            shell.emit("room-auto-recording-changed", { room: room(), reason, message: reason });
        await store.listenRecordingEvents();
        ["scheduled", "backoff", "disabled"].forEach(announce);
        await store.stopListeningRecordingEvents();
        announce("enabled");
        expect(toasts()).toEqual(["success: scheduled", "warning: backoff", "info: disabled"]);
    });

    test("the lifecycle follows newer revisions only", async () => {
        shell.answers.get_lifecycle_status = () => ({ exiting: true, revision: 0, message: null });
        const lifecycle = useLifecycle();
        await lifecycle.start();
        shell.emit("lifecycle-status-changed", { exiting: false, revision: 0, message: "过时" });
        expect(lifecycle.status.value.exiting).toBe(true);
        shell.emit("lifecycle-status-changed", { exiting: false, revision: 1, message: "退出未完成: 超时" });
        expect([lifecycle.status.value.exiting, toasts()]).toEqual([false, ["error: 退出未完成: 超时"]]);
        await lifecycle.stop();
    });
});

describe("recoveries", () => {
    const announce = (changes: Partial<RecoveryRecord>) => shell.emit("recording-recovery-changed", recovery(changes));

    test("are ordered by id before revision, and stale ones stay silent", () => {
        announce({ recovery_id: 2, revision: 5 });
        announce({ recovery_id: 1, revision: 9, phase: "failed" });
        announce({ recovery_id: 2, revision: 5, phase: "failed" });
        expect([store.isBusy, toasts()]).toEqual([true, []]);
        announce({ recovery_id: 3, revision: 1, phase: "exhausted" });
        expect([store.isBusy, toasts()]).toEqual([false, ["warning: 断流恢复已结束：无法继续录制"]]);
    });

    test("announce success once for each restarted recording, when media arrives", () => {
        announce({ revision: 1, task_id: 2, phase: "recording" });
        expect(toasts()).toEqual([]);
        announce({ revision: 2, task_id: 2, phase: "recording", media_received: true });
        announce({ revision: 3, task_id: 2, phase: "stable", media_received: true });
        expect(toasts()).toEqual(["success: 断流恢复成功，已收到媒体数据，正在保存到新文件"]);
        announce({ revision: 4, task_id: 3, phase: "recording", media_received: true });
        expect(toasts()).toHaveLength(2);
    });

    test("from before the page loaded are taken silently and can be cancelled", async () => {
        shell.answers.get_recording_recoveries = () => [
            recovery({ recovery_id: 8 }),
            recovery({ room_id: 2, phase: "failed" }),
        ];
        shell.answers.cancel_recording_recovery = () => false;
        await store.stopListeningRecordingEvents();
        await store.listenRecordingEvents();
        await Promise.all([store.cancelRecovery(1), store.cancelRecovery(3)]);
        expect([callsOf("cancel_recording_recovery"), toasts()]).toEqual([[{ roomId: 1, recoveryId: 8 }], []]);
    });
});

test("settings that could not be read are not saved over", async () => {
    await store.loadSettings();
    await expect(store.saveSettings(initialSettings)).rejects.toContain("尚未读取到当前设置");
    expect(callsOf("save_settings_cmd")).toEqual([]);
});

describe("the update check", () => {
    const update = { current_version: "1.0.0", latest_version: "1.1.0", release_url: "https://example.com/" };
    const saveNotifyUpdates = (notify_updates: boolean) => store.saveSettings({ ...initialSettings, notify_updates });

    beforeEach(() => {
        shell.answers.save_settings_cmd = ({ newSettings }) => newSettings;
        shell.answers.get_settings_cmd = () => initialSettings;
        return store.loadSettings();
    });

    test("runs once when switched on and never while off", async () => {
        shell.answers.check_for_update = () => update;
        await saveNotifyUpdates(false);
        await store.checkForUpdate();
        await saveNotifyUpdates(true);
        await saveNotifyUpdates(true);
        await vi.waitFor(() => expect(store.availableUpdate).toEqual(update));
        expect(callsOf("check_for_update")).toHaveLength(1);
        await saveNotifyUpdates(false);
        expect(store.availableUpdate).toBeNull();
    });

    test("drops an answer that arrives after it was switched off", async () => {
        let answer!: (update: UpdateInfo) => void;
        shell.answers.check_for_update = () => new Promise((resolve) => (answer = resolve));
        const check = store.checkForUpdate();
        await saveNotifyUpdates(false);
        answer(update);
        await check;
        expect(store.availableUpdate).toBeNull();
    });

    test("fails silently", async () => {
        store.availableUpdate = update;
        shell.answers.check_for_update = () => Promise.reject("离线");
        await store.checkForUpdate();
        expect([store.availableUpdate, toasts()]).toEqual([null, []]);
    });
});
