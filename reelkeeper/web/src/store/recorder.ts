import { defineStore } from "pinia";
import { computed, ref, shallowReactive, shallowRef } from "vue";
import { invoke, listen, type Unlisten } from "../bridge";
import type { AppSettings, AutoMonitorMode, LiveRoom, RecordTask, RecoveryRecord, UpdateInfo } from "../bridge/records";
import { toast } from "../feedback";
import { mergeRoom, mergeTask } from "../helpers/merge";
import { autoRecordingNotice, recordingNotice, recoveryNotice, type RefreshSummary } from "../helpers/notices";
import { isNewerRecovery, isRecoveryActive } from "../helpers/recovery";
import { initialSettings } from "../helpers/settings";
import { isConverting, isInProgress } from "../helpers/taskRows";

/** Writes a failed call to the console and passes the failure on. */
function logged<Result>(prefix: string, call: Promise<Result>): Promise<Result> {
    call.catch((error) => console.error(prefix, error));
    return call;
}

/** The page's copy of the program's state. The `load` actions and the update check never fail; the others pass on the program's error text. */
export const useRecorderStore = defineStore("recorder", () => {
    // Shallow, because the history is never trimmed: deep reactivity would wrap each of thousands of records.
    const rooms = shallowRef<readonly LiveRoom[]>([]);
    const tasks = shallowRef<readonly RecordTask[]>([]);
    const recoveries = shallowReactive(new Map<number, RecoveryRecord>());
    const settings = shallowRef(initialSettings);
    /** False while `settings` holds only the start values. */
    const hasSettings = ref(false);
    const availableUpdate = shallowRef<UpdateInfo | null>(null);
    const loading = ref(false);
    const isRefreshingAll = ref(false);

    /** Something is being recorded, finalised, converted or recovered. */
    const isBusy = computed(
        () =>
            tasks.value.some((task) => isInProgress(task.status) || task.segments.some(isConverting)) ||
            [...recoveries.values()].some(isRecoveryActive),
    );

    /** An answer may arrive after its room was deleted. Ids are never used again. */
    const deletedRooms = new Set<number>();

    function acceptRoom(room: LiveRoom): LiveRoom {
        if (!deletedRooms.has(room.id)) rooms.value = mergeRoom(rooms.value, room);
        return room;
    }

    function acceptTask(task: RecordTask): RecordTask {
        tasks.value = mergeTask(tasks.value, task);
        return task;
    }

    /** False when the record is stale. */
    function acceptRecovery(record: RecoveryRecord): boolean {
        const newer = isNewerRecovery(recoveries.get(record.room_id), record);
        if (newer) recoveries.set(record.room_id, record);
        return newer;
    }

    // Rooms

    async function loadRooms() {
        try {
            const answer = await invoke("get_rooms");
            const remaining = rooms.value.filter((held) => answer.some(({ id }) => id === held.id));
            rooms.value = answer.reduce<readonly LiveRoom[]>(mergeRoom, remaining);
        } catch (error) {
            console.error("加载房间失败:", error);
        }
    }

    async function addRoom(url: string) {
        loading.value = true;
        try {
            return acceptRoom(await logged("添加房间失败:", invoke("add_room", { url })));
        } finally {
            loading.value = false;
        }
    }

    async function refreshRoom(roomId: number) {
        return acceptRoom(await logged("刷新房间失败:", invoke("refresh_room", { roomId })));
    }

    let refreshRun: Promise<RefreshSummary> | null = null;

    /** A call during a run joins that run. Rooms on auto-record are left to the program, which paces their checks. */
    async function refreshAllRooms(): Promise<RefreshSummary> {
        if (refreshRun) return refreshRun;
        const total = rooms.value.length;
        const eligible = rooms.value.filter((room) => !room.auto_record_enabled);
        if (eligible.length === 0) return { total, eligible: 0, succeeded: 0, failed: 0 };

        isRefreshingAll.value = true;
        refreshRun = Promise.allSettled(eligible.map(({ id }) => refreshRoom(id))).then((results) => {
            const failed = results.filter(({ status }) => status === "rejected").length;
            if (failed > 0) console.warn(`批量刷新完成，${failed} 个房间刷新失败`);
            isRefreshingAll.value = false;
            refreshRun = null;
            return { total, eligible: eligible.length, succeeded: eligible.length - failed, failed };
        });
        return refreshRun;
    }

    async function setRoomAutoRecord(roomId: number, enabled: boolean) {
        return acceptRoom(await logged("修改自动录制失败:", invoke("set_room_auto_record", { roomId, enabled })));
    }

    async function setRoomAutoSchedule(roomId: number, dailyTime: string | null) {
        return acceptRoom(await logged("保存录制设置失败:", invoke("set_room_auto_schedule", { roomId, dailyTime })));
    }

    async function setRoomAutoConfig(roomId: number, monitorMode: AutoMonitorMode, dailyTime: string | null) {
        const call = invoke("set_room_auto_config", { roomId, monitorMode, dailyTime });
        return acceptRoom(await logged("保存录制设置失败:", call));
    }

    async function deleteRoom(id: number, cascade = false) {
        await logged("删除房间失败:", invoke("delete_room", { id, cascade }));
        deletedRooms.add(id);
        rooms.value = rooms.value.filter((room) => room.id !== id);
        if (cascade) tasks.value = tasks.value.filter((task) => task.room_id !== id);
    }

    // Recordings

    async function loadTasks() {
        try {
            tasks.value = (await invoke("get_tasks")) ?? [];
        } catch (error) {
            console.error("加载任务失败:", error);
        }
    }

    async function startRecord(roomId: number) {
        try {
            return acceptTask(await logged("开始录制失败:", invoke("start_record", { roomId })));
        } catch (error) {
            // A failed start may have created its task all the same.
            await loadTasks();
            throw error;
        }
    }

    async function stopRecord(taskId: number) {
        return acceptTask(await logged("停止录制失败:", invoke("stop_record", { taskId })));
    }

    async function deleteTask(id: number) {
        await logged("删除任务失败:", invoke("delete_task", { id }));
        tasks.value = tasks.value.filter((task) => task.id !== id);
    }

    async function convertToMp4(taskId: number) {
        const path = await logged("转换 MP4 失败:", invoke("convert_to_mp4", { taskId }));
        await loadTasks();
        return path;
    }

    /** The change arrives as an event. */
    async function convertSegmentToMp4(segmentId: number) {
        await logged("转换 MP4 失败:", invoke("convert_segment_to_mp4", { segmentId }));
    }

    /** The change arrives as an event. */
    async function deleteSegment(segmentId: number) {
        await logged("删除任务失败:", invoke("delete_segment", { segmentId }));
    }

    async function cancelRecovery(roomId: number) {
        const held = recoveries.get(roomId);
        if (!held) return;
        const call = invoke("cancel_recording_recovery", { roomId, recoveryId: held.recovery_id });
        if (await logged("停止恢复失败:", call)) {
            toast({ type: "info", message: "已停止本轮恢复，监控和定时设置保留；稍后可能再次自动录制" });
        }
    }

    async function loadRecoveries() {
        try {
            (await invoke("get_recording_recoveries")).forEach(acceptRecovery);
        } catch (error) {
            console.error("加载断流恢复状态失败:", error);
        }
    }

    // Settings

    async function loadSettings() {
        try {
            settings.value = await invoke("get_settings_cmd");
            hasSettings.value = true;
        } catch (error) {
            console.error("加载设置失败:", error);
        }
    }

    async function saveSettings(newSettings: AppSettings) {
        // The form was filled from the start values, which would wipe the stored cookie, proxy and folders.
        if (!hasSettings.value) throw "尚未读取到当前设置，请重新打开设置后再试";
        const saved = await logged("保存设置失败:", invoke("save_settings_cmd", { newSettings }));
        const wasNotifying = settings.value.notify_updates;
        settings.value = saved;
        if (!saved.notify_updates) availableUpdate.value = null;
        else if (!wasNotifying) void checkForUpdate();
    }

    async function checkForUpdate() {
        try {
            const update = settings.value.notify_updates ? await invoke("check_for_update") : null;
            // The user may have switched notices off while the request was under way.
            availableUpdate.value = settings.value.notify_updates ? update : null;
        } catch (error) {
            availableUpdate.value = null;
            console.debug("检查更新失败，已静默忽略:", error);
        }
    }

    async function migrateDb(newPath: string) {
        const path = await logged("迁移数据库失败:", invoke("migrate_db_cmd", { newPath }));
        settings.value = { ...settings.value, db_path: path };
        return path;
    }

    // Events

    let subscriptions: Promise<Unlisten[]> | null = null;

    async function listenRecordingEvents() {
        if (subscriptions) return;
        subscriptions = Promise.all([
            listen("recording-recovery-changed", (record) => {
                const held = recoveries.get(record.room_id);
                if (acceptRecovery(record)) toast(recoveryNotice(held, record));
            }),
            listen("recording-segments-changed", acceptTask),
            listen("recording-status-changed", (event) => {
                acceptTask(event.task);
                if (event.room) acceptRoom(event.room);
                toast(recordingNotice(event));
            }),
            listen("room-auto-recording-changed", (event) => {
                acceptRoom(event.room);
                toast(autoRecordingNotice(event));
            }),
        ]);
        // Subscribe first, so that no change falls between the snapshot and the events.
        await subscriptions;
        await loadRecoveries();
    }

    async function stopListeningRecordingEvents() {
        const ending = subscriptions;
        subscriptions = null;
        (await ending)?.forEach((unlisten) => unlisten());
    }

    return {
        rooms,
        tasks,
        recoveries,
        settings,
        hasSettings,
        availableUpdate,
        loading,
        isRefreshingAll,
        isBusy,
        loadRooms,
        addRoom,
        refreshRoom,
        refreshAllRooms,
        setRoomAutoRecord,
        setRoomAutoSchedule,
        setRoomAutoConfig,
        deleteRoom,
        loadTasks,
        startRecord,
        stopRecord,
        deleteTask,
        convertToMp4,
        convertSegmentToMp4,
        deleteSegment,
        cancelRecovery,
        loadSettings,
        saveSettings,
        checkForUpdate,
        migrateDb,
        listenRecordingEvents,
        stopListeningRecordingEvents,
    };
});
