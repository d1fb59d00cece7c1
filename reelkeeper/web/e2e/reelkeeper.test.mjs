import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { Desktop, eventually, exitCode, title } from "./desktop.mjs";

function scenario(name, body) {
    test(name, async (context) => {
        const desktop = await Desktop.open();
        context.after(() => desktop.close());
        await body(desktop);
    });
}

const click = (page, selector) => page.locator(selector).click();
const clickButton = (page, text) => click(page, `button ::-p-text(${text})`);
const sees = (page, text) => page.waitForSelector(`::-p-text("${text}")`, { visible: true });

async function startRecording(desktop, page) {
    await page.type(".add-bar input", "https://live.douyin.com/123456789\n");
    await sees(page, "演示主播");
    await click(page, ".room-card .actions .el-button--primary");
    await page.waitForSelector(".task-item[data-status=recording]");
    await eventually(() => fs.statSync(desktop.recordings(".flv")[0]).size > 0);
}

async function saveSettings(page, change) {
    await click(page, ".gear");
    await page.waitForSelector(".settings", { visible: true });
    await change();
    await clickButton(page, "保存");
    await page.waitForSelector(".settings", { hidden: true });
}

async function chooseClosingToTray(page) {
    await saveSettings(page, async () => {
        await click(page, ".settings .choice");
        await click(page, ".el-select-dropdown__item ::-p-text(托盘)");
    });
}

scenario("records, converts, and has its rooms and settings after a kill", async (desktop) => {
    const first = await desktop.launch();
    await startRecording(desktop, first.page);
    await click(first.page, "[aria-label=停止录制]");
    await click(first.page, "[aria-label='转换为 MP4']");
    await first.page.waitForSelector(".file-name::-p-text(.mp4)");
    assert.ok((await desktop.framesIn(desktop.recordings(".mp4")[0])) > 0);

    await saveSettings(first.page, async () => {
        await first.page.type("[aria-label=Cookie]", "sessionid=hush");
        await click(first.page, "[aria-label=登录系统后自动启动] + .el-switch__core");
    });
    const stored = fs.readFileSync(path.join(desktop.dataHome, ".reelkeeper", "settings.json"), "utf8");
    assert.doesNotMatch(stored, /hush/);
    const autostart = fs.readFileSync(path.join(desktop.folder, ".config/autostart/reelkeeper.desktop"), "utf8");
    assert.ok(autostart.includes(`"${desktop.program}" "--hidden"`));

    first.program.kill("SIGKILL");
    await exitCode(first.program);
    const { page } = await desktop.launch();
    await sees(page, "演示主播");
    await page.waitForSelector(".task-item[data-status=completed]");
    await click(page, ".gear");
    const cookie = await page.waitForSelector("[aria-label=Cookie]");
    assert.deepEqual(await cookie.evaluate((input) => [input.type, input.value]), ["password", "sessionid=hush"]);
    assert.ok(fs.readdirSync(path.join(desktop.dataHome, "WebView2")).length > 0);
});

scenario("keeps a number out of range as typed, and saving explains it at the field", async (desktop) => {
    const { page } = await desktop.launch();
    await click(page, ".gear");
    const field = await page.waitForSelector("[aria-label=单个日志大小]", { visible: true });
    await field.click({ count: 3 });
    await field.type("2000");
    const fraction = await page.waitForSelector("[aria-label=历史日志保留份数]", { visible: true });
    await fraction.click({ count: 3 });
    await fraction.type("2.5");
    await click(page, "[aria-label=Cookie]");
    assert.equal(await field.evaluate((input) => input.value), "2000");
    assert.equal(await fraction.evaluate((input) => input.value), "2.5");

    await page.evaluate(() => document.querySelector(".settings").scrollTo(0, 0));
    await clickButton(page, "保存");
    await sees(page, "单个日志大小必须是 1 到 1024 MiB 的整数");
    const inView = await field.evaluate((input) => {
        const shown = input.closest(".settings").getBoundingClientRect();
        const place = input.getBoundingClientRect();
        return place.top >= shown.top && place.bottom <= shown.bottom;
    });
    assert.ok(inView);
    if (process.env.SCREENSHOT_FOLDER) {
        await page.waitForFunction(() => getComputedStyle(document.querySelector(".el-message")).opacity === "1");
        await page.screenshot({ path: path.join(process.env.SCREENSHOT_FOLDER, "settings-complaint.png") });
    }
    assert.equal(await field.evaluate((input) => input.value), "2000");
    await page.waitForSelector(".settings", { visible: true });
});

scenario("closes to the tray only if there is one, and comes back by a click or a second launch", async (desktop) => {
    const { program, page } = await desktop.launch();
    await chooseClosingToTray(page);
    await desktop.closeWindow();
    await sees(page, "隐藏到托盘失败: 系统托盘暂不可用");
    assert.ok(await desktop.showsWindow());

    await desktop.startTray();
    await desktop.repeatUntilWindow("hidden", "wmctrl", "-c", title);
    await desktop.repeatUntilWindow("shown", "xdotool", "mousemove", "16", "16", "click", "1", "sleep", "0.6");

    await desktop.repeatUntilWindow("hidden", "wmctrl", "-c", title);
    assert.equal(await exitCode(desktop.spawn(desktop.program)), 0);
    await eventually(() => desktop.showsWindow());

    program.kill("SIGTERM");
    assert.equal(await exitCode(program), 0);
    const hidden = await desktop.launch("--hidden");
    assert.equal(await desktop.showsWindow(), false);
    hidden.program.kill("SIGINT");
    assert.equal(await exitCode(hidden.program), 0);
});

scenario("quits in the middle of a recording only when the file is whole", async (desktop) => {
    const { program, page } = await desktop.launch();
    await startRecording(desktop, page);

    // While FFmpeg is held up, the program must wait for it.
    const ffmpeg = Number((await desktop.run("pgrep", "-P", `${program.pid}`, "-f", "ffmpeg")).stdout);
    process.kill(ffmpeg, "SIGSTOP");
    await desktop.closeWindow();
    await sees(page, "正在停止录制并保存文件");
    process.kill(ffmpeg, "SIGCONT");

    assert.equal(await exitCode(program), 0);
    assert.ok((await desktop.framesIn(desktop.recordings(".flv")[0])) > 0);
});

scenario("stops and quits as the recording ended when the system had no thread for its parts", async (desktop) => {
    // The thread that starts FFmpeg for a recording in parts starts the task that follows FFmpeg, then the parts' task.
    // By name, since a path in LD_PRELOAD ends at a space.
    desktop.environment.LD_PRELOAD = "thread_refusal.so";
    desktop.environment.LD_LIBRARY_PATH = process.env.PROGRAM_FOLDER;
    desktop.environment.REFUSED_THREAD = "segment:2";
    const { program, page } = await desktop.launch();
    await saveSettings(page, () => click(page, "[aria-label=分段录制] + .el-switch__core"));
    await startRecording(desktop, page);
    await click(page, "[aria-label=停止本场录制]");
    const answer = await page.waitForFunction(() => document.body.innerText.match(/录制已停止|停止失败.*/)?.[0]);
    assert.equal(await answer.jsonValue(), "录制已停止");
    await page.waitForSelector(".task-item[data-status=completed]");
    await desktop.closeWindow();
    assert.equal(await exitCode(program), 0);

    const log = fs.readFileSync(path.join(desktop.dataHome, ".reelkeeper", "logs", "recorder.log"), "utf8");
    const refusals = log.split("\n").filter((line) => line.includes("无法启动分段任务"));
    assert.deepEqual(
        refusals.map((line) => JSON.parse(line)).map(({ level, task_id, room_id }) => ({ level, task_id, room_id })),
        [{ level: "WARN", task_id: 1, room_id: 1 }],
    );
    assert.doesNotMatch(log, /recording_finalize_failed/);
});

scenario("shows no page but its own", async (desktop) => {
    const { page } = await desktop.launch();
    await page.evaluate(() => void (location.href = "file:///etc/passwd"));
    await page.evaluate(() => void (location.href = "app://ui/app.js"));
    await page.type(".add-bar input", "https://live.douyin.com/987654321\n");
    await sees(page, "休息中的主播");
    assert.equal(page.url(), "app://ui/index.html");
});

scenario(
    "keeps a cookie and a proxy that another key cannot open, and gives them back with the first",
    async (desktop) => {
        const folder = path.join(desktop.dataHome, ".reelkeeper");
        const secrets = () => {
            const { proxy, cookie } = JSON.parse(fs.readFileSync(path.join(folder, "settings.json"), "utf8"));
            return { proxy, cookie };
        };
        const proxy = "http://u:hunter2@127.0.0.1:9";
        const first = await desktop.launch();
        await saveSettings(first.page, async () => {
            await first.page.type("[aria-label=代理设置]", proxy);
            await first.page.type("[aria-label=Cookie]", "sessionid=hush");
        });
        const stored = secrets();
        first.program.kill("SIGTERM");
        assert.equal(await exitCode(first.program), 0);

        desktop.environment.XDG_CONFIG_HOME = path.join(desktop.folder, "another key");
        const other = await desktop.launch();
        await sees(other.page, "已保存的Cookie和代理无法在此账户读取，请在设置中重新填写");
        await saveSettings(other.page, () => click(other.page, "[aria-label=登录系统后自动启动] + .el-switch__core"));
        await click(other.page, ".gear");
        await other.page.type("[aria-label=数据库位置]", path.join(desktop.folder, "moved", "reelkeeper.db"));
        await clickButton(other.page, "迁移");
        await clickButton(other.page, "确定");
        await sees(other.page, "数据库已迁移并立即生效");
        assert.deepEqual(secrets(), stored);
        const log = fs.readFileSync(path.join(folder, "logs", "recorder.log"), "utf8");
        assert.match(log, /settings_secret_unopened.*"level":"WARN"/);
        assert.doesNotMatch(log, /hush|hunter2/);
        other.program.kill("SIGTERM");
        assert.equal(await exitCode(other.program), 0);

        delete desktop.environment.XDG_CONFIG_HOME;
        const { page } = await desktop.launch();
        await click(page, ".gear");
        for (const [field, value] of [
            ["代理设置", proxy],
            ["Cookie", "sessionid=hush"],
        ]) {
            const input = await page.waitForSelector(`[aria-label=${field}]`);
            assert.equal(await input.evaluate((element) => element.value), value);
        }
    },
);

scenario("ends on a damaged database once its box is closed, names it, and leaves it as it is", async (desktop) => {
    const database = path.join(desktop.dataHome, ".reelkeeper", "reelkeeper.db");
    const damage = "not a database ".repeat(100);
    fs.mkdirSync(path.dirname(database), { recursive: true });
    fs.writeFileSync(database, damage);

    const program = desktop.spawn(desktop.program);
    await eventually(() => desktop.showsWindow());
    await eventually(() => /not a database.*\n/.test(program.errors));
    assert.ok(program.errors.includes(database), program.errors);
    assert.equal(program.exitCode, null);
    await desktop.run("wmctrl", "-c", title);
    assert.equal(await exitCode(program), 1);
    assert.equal(fs.readFileSync(database, "utf8"), damage);

    const offscreen = desktop.spawn(desktop.program, [], { QT_QPA_PLATFORM: "offscreen" });
    assert.equal(await exitCode(offscreen), 1);
    assert.ok(offscreen.errors.includes(database), offscreen.errors);
});
