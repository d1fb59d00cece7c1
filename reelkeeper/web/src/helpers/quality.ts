import type { Quality } from "../bridge/records";

export const qualityOptions: readonly { label: string; value: Quality }[] = [
    { label: "原画", value: "ORIGIN" },
    { label: "蓝光", value: "FULL_HD1" },
    { label: "超清", value: "HD1" },
    { label: "高清", value: "SD2" },
    { label: "标清", value: "SD1" },
];

export function normalizeQuality(text?: string | null): Quality {
    return qualityOptions.find(({ value }) => value === text?.trim())?.value ?? "ORIGIN";
}
