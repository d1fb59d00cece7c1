// Stands in for the program at the far end of QWebChannel, so that the real bridge code runs.

import { vi } from "vitest";
import type { ShellBridge } from "../src/bridge";
import type { Commands, Events } from "../src/bridge/protocol";

type Answers = {
    [Name in keyof Commands]?: (
        ...args: Parameters<Commands[Name]>
    ) => ReturnType<Commands[Name]> | Promise<ReturnType<Commands[Name]>>;
};

let sendReply: (id: number, ok: boolean, json: string) => void;
let sendEvent: (name: string, payloadJson: string) => void;

export const shell = {
    /** What each command answers. One that is missing, or rejects, fails the call. */
    answers: {} as Answers,
    calls: [] as [command: string, args: unknown][],
    emit<Name extends keyof Events>(name: Name, payload: Events[Name]) {
        sendEvent(name, JSON.stringify(payload));
    },
};

const bridge: ShellBridge = {
    replied: { connect: (slot) => (sendReply = slot) },
    emitted: { connect: (slot) => (sendEvent = slot) },
    async invoke(id, command, argumentsJson) {
        const args = JSON.parse(argumentsJson);
        shell.calls.push([command, args]);
        try {
            sendReply(id, true, JSON.stringify(await shell.answers[command as keyof Commands]!(args)));
        } catch (error) {
            sendReply(id, false, JSON.stringify(String(error)));
        }
    },
};

vi.stubGlobal("qt", {});
vi.stubGlobal("QWebChannel", function (_transport: unknown, ready: (channel: unknown) => void) {
    ready({ objects: { bridge } });
});
