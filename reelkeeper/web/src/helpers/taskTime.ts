import type { AppSettings } from "../bridge/records";

const UTC_PLUS_8_MS = 8 * 3_600_000;

type TimeSettings = Pick<AppSettings, "time_format_24h" | "time_display_mode">;

/** Shows a stored time on the UTC+8 clock, whatever the computer's zone. A text that is no time comes back as it is. */
export function formatTaskTime(text: string, settings: TimeSettings, now: number): string {
    if (!text) return "";
    const instant = Date.parse(/[Z+]/.test(text) ? text : `${text}Z`);
    // Shifted, so that the UTC getters give the UTC+8 calendar.
    const time = new Date(instant + UTC_PLUS_8_MS);
    if (Number.isNaN(time.getTime())) return text;

    const clock = clockText(time, settings.time_format_24h);
    if (settings.time_display_mode === "relative") return instant > now ? clock : ageText(now - instant);
    const date = dateText(time, new Date(now + UTC_PLUS_8_MS));
    return date ? `${date} ${clock}` : clock;
}

function clockText(time: Date, use24Hours: boolean): string {
    const hour = time.getUTCHours();
    const minute = twoDigits(time.getUTCMinutes());
    if (use24Hours) return `${twoDigits(hour)}:${minute}`;
    return `${hour % 12 || 12}:${minute} ${hour < 12 ? "AM" : "PM"}`;
}

/** Only as much of the date as differs from today's. */
function dateText(time: Date, today: Date): string {
    const year = time.getUTCFullYear();
    const month = time.getUTCMonth() + 1;
    const day = time.getUTCDate();
    if (year !== today.getUTCFullYear()) return `${year}/${twoDigits(month)}/${twoDigits(day)}`;
    if (time.getUTCMonth() !== today.getUTCMonth()) return `${month}/${twoDigits(day)}`;
    return day === today.getUTCDate() ? "" : `${day}日`;
}

function ageText(ageMs: number): string {
    const minutes = Math.floor(ageMs / 60_000);
    const hours = Math.floor(minutes / 60);
    const days = Math.floor(hours / 24);
    if (minutes < 1) return "刚刚";
    if (minutes < 60) return `${minutes} 分钟前`;
    if (hours < 24) return `${hours} 小时前`;
    if (days < 30) return `${days} 天前`;
    if (days < 365) return `${Math.floor(days / 30)} 个月前`;
    return `${Math.floor(days / 365)} 年前`;
}

function twoDigits(value: number): string {
    return String(value).padStart(2, "0");
}
