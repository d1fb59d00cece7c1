// Calls and events over QWebChannel: the only way between the page and the program.

import type { Commands, Events } from "./protocol";

interface Signal<Args extends unknown[]> {
    connect(slot: (...args: Args) => void): void;
}

/** The one object that the shell publishes. */
export interface ShellBridge {
    invoke(id: number, command: string, argumentsJson: string): void;
    /** `json` is the result when `ok`, else the error text as a JSON string. */
    replied: Signal<[id: number, ok: boolean, json: string]>;
    emitted: Signal<[name: string, payloadJson: string]>;
}

// The web view provides `qt`, and qwebchannel.js provides `QWebChannel`.
declare const qt: { webChannelTransport: unknown };
declare const QWebChannel: new (
    transport: unknown,
    ready: (channel: { objects: { bridge: ShellBridge } }) => void,
) => unknown;

export type Unlisten = () => void;

const pendingCalls = new Map<number, (ok: boolean, json: string) => void>();
const subscriptions = new Set<(name: string, payloadJson: string) => void>();
let connection: Promise<ShellBridge> | undefined;

// A random start keeps a reloaded page from taking a late answer to its predecessor for its own. Ids fit a C++ int.
let nextId = Math.floor(Math.random() * 2 ** 30);

function connect(): Promise<ShellBridge> {
    return (connection ??= new Promise((resolve) => {
        new QWebChannel(qt.webChannelTransport, ({ objects: { bridge } }) => {
            bridge.replied.connect((id, ok, json) => {
                pendingCalls.get(id)?.(ok, json);
                pendingCalls.delete(id);
            });
            bridge.emitted.connect((name, payloadJson) =>
                subscriptions.forEach((deliver) => deliver(name, payloadJson)),
            );
            resolve(bridge);
        });
    }));
}

/** Resolves with the command's result, or rejects with its error text (a string, ready to be shown). */
export async function invoke<Name extends keyof Commands>(
    command: Name,
    ...[args]: Parameters<Commands[Name]>
): Promise<ReturnType<Commands[Name]>> {
    const bridge = await connect();
    const id = nextId++;
    const reply = await new Promise<{ ok: boolean; json: string }>((resolve) => {
        pendingCalls.set(id, (ok, json) => resolve({ ok, json }));
        bridge.invoke(id, command, JSON.stringify(args ?? {}));
    });
    const value = JSON.parse(reply.json);
    if (!reply.ok) throw value;
    return value;
}

/** Once this resolves, `handler` misses no event until the returned function is called. */
export async function listen<Name extends keyof Events>(
    event: Name,
    handler: (payload: Events[Name]) => void,
): Promise<Unlisten> {
    await connect();
    const deliver = (name: string, payloadJson: string) => {
        if (name === event) handler(JSON.parse(payloadJson));
    };
    subscriptions.add(deliver);
    return () => subscriptions.delete(deliver);
}
