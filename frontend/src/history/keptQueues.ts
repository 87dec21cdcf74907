// The messages each chat of a browser folder has queued behind its running
// turn, kept in the working copy beside the chats (`.WorkspaceBrain/chats/
// queues/`, a file per chat that has any), so that a reload or a crash of the
// page and the folder's other pages find them. A queue is changed only as a
// whole step under the copy's lock across pages (read, change, write), so
// that two pages' changes never overwrite each other; a chat deleted keeps no
// queue.
import { asCopyRoot } from './historyFile';
import { acrossPages, DELETED, entryNames, fileKey, hasFile, idOfKey, readRecord, recordFolder, removeRecord, writeRecord } from './recordFiles';
import { isRecord } from './values';

const QUEUES = 'queues';

export type KeptQueue = Record<string, unknown>[];

const fileOf = (threadId: string) => `${fileKey(threadId)}.json`;
const entriesOf = (value: unknown): KeptQueue => (isRecord(value) && Array.isArray(value.queue) ? value.queue.filter(isRecord) : []);

async function isDeleted(root: unknown, threadId: string): Promise<boolean> {
  const marks = await recordFolder(root, [DELETED], false);
  return marks !== null && (await hasFile(marks, fileKey(threadId)));
}

/** Every chat's kept queue on the copy, by chat id (only chats that have one). */
export function loadKeptQueues(copy: unknown): Promise<Map<string, KeptQueue>> {
  const root = asCopyRoot(copy);
  return acrossPages(root, async () => {
    const out = new Map<string, KeptQueue>();
    const folder = await recordFolder(root, [QUEUES], false);
    if (!folder) return out;
    for (const name of await entryNames(folder)) {
      const id = name.endsWith('.json') ? idOfKey(name.slice(0, -'.json'.length)) : null;
      if (id === null || (await isDeleted(root, id))) continue;
      const queue = entriesOf(await readRecord(folder, name));
      if (queue.length > 0) out.set(id, queue);
    }
    return out;
  });
}

/** The chat's kept queue, in order; empty when it has none. */
export function loadKeptQueue(copy: unknown, threadId: string): Promise<KeptQueue> {
  const root = asCopyRoot(copy);
  return acrossPages(root, async () => {
    if (await isDeleted(root, threadId)) return [];
    const folder = await recordFolder(root, [QUEUES], false);
    return folder ? entriesOf(await readRecord(folder, fileOf(threadId))) : [];
  });
}

/** Changes the chat's kept queue as `change` says, while no other page works on the copy's records; gives the queue kept. */
export function changeKeptQueue(copy: unknown, threadId: string, change: (queue: KeptQueue) => KeptQueue): Promise<KeptQueue> {
  const root = asCopyRoot(copy);
  return acrossPages(root, async () => {
    const deleted = await isDeleted(root, threadId);
    const existing = await recordFolder(root, [QUEUES], false);
    const before = existing ? entriesOf(await readRecord(existing, fileOf(threadId))) : [];
    const after = deleted ? [] : change(before);
    if (after.length === 0) {
      if (existing) await removeRecord(existing, fileOf(threadId));
      return [];
    }
    await writeRecord((await recordFolder(root, [QUEUES], true))!, fileOf(threadId), { queue: after });
    return after;
  });
}
