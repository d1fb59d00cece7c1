import { expect, test } from "vitest";
import { normalizeQuality } from "../src/helpers/quality";
import {
    formToSettings,
    initialSettings,
    logBudget,
    proxyHasPassword,
    settingsToForm,
    validateSettings,
    type SettingsForm,
} from "../src/helpers/settings";

const form = (changes: Partial<SettingsForm>) => ({ ...settingsToForm(initialSettings), ...changes });

test.each<[Partial<SettingsForm>, string | null, string | null]>([
    [{ recording_recovery_timeout_secs: 10, log_max_size_mib: 1024 }, null, null],
    [
        { recording_recovery_timeout_secs: 5, ffmpeg_rw_timeout_secs: 0 },
        "recording_recovery_timeout_secs",
        "最长恢复时间必须为 10 到 3600 秒的整数",
    ],
    [{ ffmpeg_rw_timeout_secs: 1.5 }, "ffmpeg_rw_timeout_secs", "网络读写超时必须是 1 到 3600 秒的整数"],
    [
        { ffmpeg_reconnect_enabled: false, ffmpeg_reconnect_max_retries: 0 },
        "ffmpeg_reconnect_max_retries",
        "重连次数限制必须是 1 到 100 次的整数",
    ],
    [{ segment_duration_minutes: null, log_backup_count: 0 }, "segment_duration_minutes", "分段时长必须为正整数分钟"],
    [{ log_max_size_mib: 2000 }, "log_max_size_mib", "单个日志大小必须是 1 到 1024 MiB 的整数"],
    [{ api_log_backup_count: 101 }, "api_log_backup_count", "接口日志历史保留份数必须是 1 到 100 的整数"],
    [{ auto_check_interval_secs: 5 }, "auto_check_interval_secs", "自动录制检测间隔必须在 10 到 3600 秒之间"],
    [{ auto_monitor_window_hours: 25 }, "auto_monitor_window_hours", "自动录制检测窗口必须在 1 到 24 小时之间"],
])("the first complaint about %o is on %s: %s", (changes, key, message) => {
    expect(validateSettings(form(changes))).toEqual(key && { key, message });
});

test("saving keeps the database path, and the autostart choice unless it could be edited", () => {
    const held = { ...initialSettings, db_path: "/data/moved.db", launch_on_startup: true };
    const edited = form({ cookie: "a=b", launch_on_startup: false });
    expect(formToSettings(edited, held, false)).toEqual({ ...held, cookie: "a=b" });
    expect(formToSettings(edited, held, true).launch_on_startup).toBe(false);
});

test.each([
    [5, 4, "25 MiB"],
    [512, 1, "1.00 GiB"],
    [1024, 100, "101.00 GiB"],
    [null, 4, "—"],
    [5, 0, "—"],
])("logs of %s MiB with %s backups take %s", (size, count, expected) => {
    expect(logBudget(size, count)).toBe(expected);
});

test.each([
    ["http://127.0.0.1:7890", false],
    ["socks5://user@host:1080", false],
    [" socks5h://user:secret@host:1080", true],
    ["user:secret@host", true],
    ["http://user:se/cr#et@host", true],
])("the proxy '%s' is masked: %s", (address, masked) => {
    expect(proxyHasPassword(address)).toBe(masked);
});

test("an unknown quality falls back to the original", () => {
    expect([" HD1\n", "hd1", undefined].map(normalizeQuality)).toEqual(["HD1", "ORIGIN", "ORIGIN"]);
});
