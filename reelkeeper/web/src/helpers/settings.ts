import type { AppSettings } from "../bridge/records";
import { normalizeQuality } from "./quality";

/** Stands in until the program's own settings have arrived. */
export const initialSettings: Readonly<AppSettings> = {
    proxy: "",
    cookie: "",
    quality: "ORIGIN",
    recordings_dir: "",
    organize_recordings_by_anchor: false,
    db_path: "",
    auto_convert_mp4: false,
    segment_recording_enabled: false,
    segment_duration_minutes: 60,
    ffmpeg_reconnect_enabled: false,
    recording_recovery_enabled: false,
    recording_recovery_timeout_secs: 120,
    ffmpeg_rw_timeout_secs: 20,
    ffmpeg_reconnect_max_retries: 5,
    ffmpeg_reconnect_delay_max_secs: 15,
    ffmpeg_reconnect_delay_total_max_secs: 30,
    time_format_24h: true,
    time_display_mode: "absolute",
    auto_check_interval_secs: 60,
    auto_monitor_window_hours: 6,
    auto_disable_after_record: true,
    notify_updates: true,
    close_behavior: "exit",
    launch_on_startup: false,
    log_max_size_mib: 5,
    log_backup_count: 4,
    api_log_enabled: false,
    api_log_max_size_mib: 5,
    api_log_backup_count: 4,
};

export type NumberKey = {
    [Key in keyof AppSettings]: AppSettings[Key] extends number ? Key : never;
}[keyof AppSettings];

interface NumberField {
    label: string;
    min: number;
    max: number;
    unit: string;
}

/** One table for the inputs and for the checks, so that they cannot disagree. */
export const numberFields: Record<NumberKey, NumberField> = {
    auto_check_interval_secs: { label: "开播检测间隔", min: 10, max: 3600, unit: "秒" },
    auto_monitor_window_hours: { label: "单次监控窗口", min: 1, max: 24, unit: "小时" },
    ffmpeg_rw_timeout_secs: { label: "网络读写超时", min: 1, max: 3600, unit: "秒" },
    ffmpeg_reconnect_max_retries: { label: "重连次数限制", min: 1, max: 100, unit: "次" },
    ffmpeg_reconnect_delay_max_secs: { label: "单次重连等待阈值", min: 1, max: 3600, unit: "秒" },
    ffmpeg_reconnect_delay_total_max_secs: { label: "累计重连等待阈值", min: 1, max: 3600, unit: "秒" },
    recording_recovery_timeout_secs: { label: "最长恢复时间", min: 10, max: 3600, unit: "秒" },
    segment_duration_minutes: { label: "每段时长", min: 1, max: 4294967295, unit: "分钟" },
    log_max_size_mib: { label: "单个日志大小", min: 1, max: 1024, unit: "MiB" },
    log_backup_count: { label: "历史日志保留份数", min: 1, max: 100, unit: "份" },
    api_log_max_size_mib: { label: "单个接口日志大小", min: 1, max: 1024, unit: "MiB" },
    api_log_backup_count: { label: "接口日志历史保留份数", min: 1, max: 100, unit: "份" },
};

function rangeCheck(key: NumberKey): [NumberKey, string] {
    const { label, min, max, unit } = numberFields[key];
    return [key, `${label}必须是 ${min} 到 ${max} ${unit}的整数`];
}

const checks: [key: NumberKey, complaint: string][] = [
    ["recording_recovery_timeout_secs", "最长恢复时间必须为 10 到 3600 秒的整数"],
    rangeCheck("ffmpeg_rw_timeout_secs"),
    rangeCheck("ffmpeg_reconnect_max_retries"),
    rangeCheck("ffmpeg_reconnect_delay_max_secs"),
    rangeCheck("ffmpeg_reconnect_delay_total_max_secs"),
    ["segment_duration_minutes", "分段时长必须为正整数分钟"],
    ["log_max_size_mib", "单个日志大小必须是 1 到 1024 MiB 的整数"],
    ["log_backup_count", "历史日志保留份数必须是 1 到 100 的整数"],
    ["api_log_max_size_mib", "单个接口日志大小必须是 1 到 1024 MiB 的整数"],
    ["api_log_backup_count", "接口日志历史保留份数必须是 1 到 100 的整数"],
    ["auto_check_interval_secs", "自动录制检测间隔必须在 10 到 3600 秒之间"],
    ["auto_monitor_window_hours", "自动录制检测窗口必须在 1 到 24 小时之间"],
];

/** What the dialog edits. A number is null while its input is empty. */
export type SettingsForm = Omit<AppSettings, "db_path" | NumberKey> & Record<NumberKey, number | null>;

export function settingsToForm(settings: AppSettings): SettingsForm {
    const { db_path: _, ...form } = { ...initialSettings, ...settings };
    return { ...form, quality: normalizeQuality(form.quality) };
}

export interface Complaint {
    key: NumberKey;
    message: string;
}

/**
 * The first complaint about the form, with the field it is about, or null. The inputs take any number, so that what
 * the user typed stays until it is explained here. A number hidden behind a switch is saved too, so it is checked too.
 */
export function validateSettings(form: SettingsForm): Complaint | null {
    const failed = checks.find(([key]) => !isWholeNumber(form[key], numberFields[key].min, numberFields[key].max));
    return failed ? { key: failed[0], message: failed[1] } : null;
}

/** The settings to save for a valid form: what the user could not edit stays as `held` has it. */
export function formToSettings(form: SettingsForm, held: AppSettings, autostartAvailable: boolean): AppSettings {
    const { launch_on_startup } = autostartAvailable ? form : held;
    return { ...form, db_path: held.db_path, launch_on_startup } as AppSettings;
}

/** The disk space that a log and its backups may take. */
export function logBudget(sizeMib: number | null, backupCount: number | null): string {
    if (!isWholeNumber(sizeMib, 1) || !isWholeNumber(backupCount, 1)) return "—";
    const total = sizeMib * (backupCount + 1);
    return total >= 1024 ? `${(total / 1024).toFixed(2)} GiB` : `${total} MiB`;
}

/** True for "user:password@host", with or without a scheme and however malformed the rest is. */
export function proxyHasPassword(address: string): boolean {
    return /:.*@/.test(address.replace(/^\s*[a-z][a-z\d+.-]*:\/\//i, ""));
}

function isWholeNumber(value: number | null, min: number, max = Infinity): value is number {
    return value !== null && Number.isInteger(value) && value >= min && value <= max;
}
