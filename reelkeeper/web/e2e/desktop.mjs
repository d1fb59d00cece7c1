// A throw-away desktop with the stand-in services, on which the built program runs as it would for a user.

import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { setTimeout as pause } from "node:timers/promises";
import { promisify } from "node:util";
import puppeteer from "puppeteer-core";

const programFolder = process.env.PROGRAM_FOLDER;
const patience = 90_000;

export const title = "Brightfold · Reelkeeper";

/** Resolves with the first truthy answer of `probe`. One that throws has not answered yet. */
export async function eventually(probe) {
    const limit = Date.now() + patience;
    for (let failure; ; await pause(50)) {
        try {
            const answer = await probe();
            if (answer) return answer;
        } catch (error) {
            failure = error;
        }
        if (Date.now() > limit) throw new Error(`never held: ${probe}`, { cause: failure });
    }
}

async function freePort() {
    const server = net.createServer().listen(0, "127.0.0.1");
    await once(server, "listening");
    const { port } = server.address();
    await once(server.close(), "close");
    return port;
}

export class Desktop {
    #children = [];
    folder = fs.mkdtempSync(path.join(os.tmpdir(), "录像 "));
    dataHome = path.join(this.folder, "用户数据", "viewer", "抖音");
    program = path.join(this.folder, "reelkeeper", "reelkeeper");
    environment = {
        PATH: process.env.PATH,
        LANG: "C.UTF-8",
        HOME: this.folder,
        USERNAME: "viewer",
        XDG_RUNTIME_DIR: this.folder,
        DBUS_SESSION_BUS_ADDRESS: "disabled:",
        QTWEBENGINE_CHROMIUM_FLAGS: "--disable-gpu",
        QT_QUICK_BACKEND: "software",
        QT_XCB_GL_INTEGRATION: "none",
    };

    static async open() {
        const desktop = new Desktop();
        fs.cpSync(path.join(programFolder, "reelkeeper"), desktop.program);
        await Promise.all([desktop.#startScreen(), desktop.#startServices()]);
        return desktop;
    }

    async close() {
        for (const child of this.#children.reverse()) {
            if (child.exitCode !== null || child.signalCode !== null) continue;
            child.kill(child.spawnfile === "Xvfb" ? "SIGTERM" : "SIGKILL");
            await once(child, "exit");
        }
        fs.rmSync(this.folder, { recursive: true, force: true, maxRetries: 5 });
    }

    spawn(program, args = [], variables = {}) {
        const child = spawn(program, args, { env: { ...this.environment, ...variables } });
        child.errors = "";
        child.stderr.on("data", (text) => (child.errors += text));
        this.#children.push(child);
        return child;
    }

    async run(program, ...args) {
        return promisify(execFile)(program, args, { env: this.environment });
    }

    async #startScreen() {
        const screen = this.spawn("Xvfb", [
            "-displayfd",
            "1",
            "-screen",
            "0",
            "1280x800x24",
            "-nolisten",
            "tcp",
            "-noreset",
        ]);
        const [number] = await once(readline.createInterface(screen.stdout), "line");
        this.environment.DISPLAY = `:${number}`;
        this.spawn("openbox");
        await eventually(() => this.run("wmctrl", "-m"));
    }

    async #startServices() {
        const services = this.spawn(path.join(programFolder, "stand-in"), [], { TMPDIR: this.folder });
        for await (const line of readline.createInterface(services.stdout)) {
            if (!line) return;
            this.environment[line.split("=")[0]] = line.slice(line.indexOf("=") + 1);
        }
        throw new Error(services.errors);
    }

    /** Puts a tray in the top left corner. */
    async startTray() {
        this.spawn("trayer", [
            "--edge",
            "top",
            "--align",
            "left",
            "--widthtype",
            "pixel",
            "--width",
            "32",
            "--height",
            "32",
        ]);
        await eventually(() => this.run("xdotool", "search", "--onlyvisible", "--class", "trayer"));
    }

    async showsWindow() {
        return (await this.run("wmctrl", "-l")).stdout.includes(title);
    }

    async closeWindow() {
        await eventually(() => this.showsWindow());
        await this.run("wmctrl", "-c", title);
    }

    /** Nothing tells when the program has noticed a new tray, or the tray the icon, so a user would try again too. */
    async repeatUntilWindow(state, ...command) {
        await eventually(async () => {
            if ((await this.showsWindow()) === (state === "shown")) return true;
            await this.run(...command);
        });
    }

    /** Starts the program, and resolves with its process and its page. */
    async launch(...args) {
        const address = `127.0.0.1:${await freePort()}`;
        const program = this.spawn(this.program, args, { QTWEBENGINE_REMOTE_DEBUGGING: address });
        const browser = await eventually(() =>
            puppeteer.connect({ browserURL: `http://${address}`, defaultViewport: null }),
        );
        const page = await eventually(async () => (await browser.pages()).find((one) => one.url().startsWith("app:")));
        page.setDefaultTimeout(patience);
        await page.waitForSelector(".room-list");
        return { program, page };
    }

    recordings(extension) {
        const root = path.join(this.dataHome, "DouyinRecordings");
        const names = fs.readdirSync(root, { recursive: true }).filter((name) => name.endsWith(extension));
        return names.map((name) => path.join(root, name));
    }

    /** The number of frames in a file that decodes without a complaint. */
    async framesIn(file) {
        const { stdout, stderr } = await this.run("ffmpeg", "-v", "error", "-i", file, "-an", "-f", "framecrc", "-");
        if (stderr) throw new Error(stderr);
        return stdout.split("\n").filter((line) => line.startsWith("0,")).length;
    }
}

export async function exitCode(child) {
    await eventually(() => child.exitCode !== null || child.signalCode !== null);
    return child.exitCode ?? child.signalCode;
}
