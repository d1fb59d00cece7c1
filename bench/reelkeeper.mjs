// Measures the built reelkeeper, and prints rows of the table that scripts/bench begins.
// Arguments choose among "segments" and "history".

import fs from "node:fs";
import path from "node:path";
import { setTimeout as pause } from "node:timers/promises";
import { Desktop, eventually, exitCode } from "../reelkeeper/web/e2e/desktop.mjs";

const proc = (id, name) => fs.readFileSync(`/proc/${id}/${name}`, "utf8");
const sum = (values) => values.reduce((total, value) => total + value, 0);
const median = (values) => values.toSorted((a, b) => a - b)[values.length >> 1];

function family(id) {
    const threads = fs.readdirSync(`/proc/${id}/task`);
    const children = threads.flatMap((thread) => proc(id, `task/${thread}/children`).split(" ").filter(Boolean));
    return [id, ...children.flatMap(family)];
}

function cpuSeconds(id) {
    const fields = proc(id, "stat").split(") ").at(-1).split(" ");
    return (Number(fields[11]) + Number(fields[12])) / 100;
}

const mebibytes = (id) => Number(/^Pss:\s+(\d+)/m.exec(proc(id, "smaps_rollup"))[1]) / 1024;
const isFfmpeg = (id) => proc(id, "cmdline").includes("-progress");

function report(work, ours, peer, peers, unit, limit) {
    const ratio = ours / peers;
    const cells = [
        `${ours.toFixed(2)} ${unit}`,
        `${peer} ${peers.toFixed(2)} ${unit}`,
        ratio.toFixed(2),
        limit.toFixed(2),
    ];
    console.log(`| reelkeeper ${work} | ${cells.join(" | ")} | ${ratio <= limit ? "yes" : "NO"} |`);
}

async function quit(program) {
    program.kill("SIGTERM");
    await exitCode(program);
}

/** Runs `measure` on a desktop where the program has run once, so that its database is there to be filled. */
async function onDesktop(measure) {
    const desktop = await Desktop.open();
    try {
        await quit((await desktop.launch()).program);
        const home = path.join(desktop.dataHome, ".reelkeeper");
        await measure(desktop, home, (sql) => desktop.run("sqlite3", path.join(home, "reelkeeper.db"), sql));
    } finally {
        await desktop.close();
    }
}

const counting = (count) => `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})`;

async function segments(desktop, home, sql) {
    const settings = { segment_recording_enabled: true, segment_duration_minutes: 1, close_behavior: "tray" };
    fs.writeFileSync(path.join(home, "settings.json"), JSON.stringify(settings));
    await sql(`${counting(20)} INSERT INTO live_rooms (platform, room_id, auto_record_enabled, auto_monitor_mode)
               SELECT 'douyin', '123456789', 1, 'continuous' FROM n`);
    await desktop.startTray();
    const program = desktop.spawn(desktop.program);
    await eventually(() => family(program.pid).filter(isFfmpeg).length === 20);

    // The program's own share includes the web view's processes.
    const compare = async (work) => {
        await pause(10_000);
        const all = await eventually(() => family(program.pid));
        const groups = [all.filter((id) => !isFfmpeg(id)), all.filter(isFfmpeg)];
        const spent = () => groups.map((ids) => sum(ids.map(cpuSeconds)));
        const before = spent();
        await pause(60_000);
        const [ours, ffmpeg] = spent().map((total, at) => total - before[at]);
        report(`records 20 rooms in segments, ${work}: CPU in 60 s`, ours, "its FFmpegs", ffmpeg, "s", 0.15);
    };
    await compare("window open");
    await desktop.closeWindow();
    await compare("in the tray");
}

async function history(desktop, home, sql) {
    const start = async (shown) => {
        const runs = [];
        for (let round = 0; round < 5; round++) {
            const begun = performance.now();
            const { program, page } = await desktop.launch();
            await page.waitForSelector(shown);
            await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
            const paint = (performance.now() - begun) / 1000;
            await pause(3000);
            runs.push({ paint, memory: sum((await eventually(() => family(program.pid))).map(mebibytes)) });
            await quit(program);
        }
        return { paint: median(runs.map((run) => run.paint)), memory: median(runs.map((run) => run.memory)) };
    };
    await sql("INSERT INTO live_rooms (platform, room_id, anchor_name) VALUES ('douyin', '987654321', '主播')");
    const empty = await start(".room-card");
    await sql(`${counting(5000)} INSERT INTO record_tasks (room_id, status, start_time, end_time, file_path, file_size)
               SELECT 1, 'completed', datetime('now', -i || ' hours'), datetime('now', -i || ' hours', '30 minutes'),
                      '${home}/主播_987654321_20260101_200000_' || i || '.flv', 900000000 FROM n`);
    const full = await start(".task-item");
    report("with 5,000 tasks: first paint", full.paint, "no tasks", empty.paint, "s", 2);
    report("with 5,000 tasks: memory", full.memory, "no tasks", empty.memory, "MiB", 1.5);
}

const chosen = process.argv.slice(2);
for (const measure of [segments, history]) {
    if (chosen.length === 0 || chosen.includes(measure.name)) await onDesktop(measure);
}
