// Answers and events arrive in any order; these rules decide which version of a record the page keeps.
// They never change the list they are given, because the store only notices a list being replaced.

import type { LiveRoom, RecordTask } from "../bridge/records";

/** Tasks carry no revision, so the last arrival wins. A new task goes first. */
export function mergeTask(tasks: readonly RecordTask[], incoming: RecordTask): readonly RecordTask[] {
    if (!tasks.some(({ id }) => id === incoming.id)) return [incoming, ...tasks];
    return tasks.map((held) => (held.id === incoming.id ? incoming : held));
}

/** An older revision never overwrites a newer one. A new room goes last. */
export function mergeRoom(rooms: readonly LiveRoom[], incoming: LiveRoom): readonly LiveRoom[] {
    const held = rooms.find(({ id }) => id === incoming.id);
    if (!held) return [...rooms, incoming];
    if (incoming.auto_record_revision < held.auto_record_revision) return rooms;
    return rooms.map((room) => (room === held ? incoming : room));
}
